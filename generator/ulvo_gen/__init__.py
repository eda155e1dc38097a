"""Code generator for the ulvo23_xtensor records, wrapper classes and bindings."""
