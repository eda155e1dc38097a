"""What a folder holds, to show that a script left it unchanged."""


def files(folder):
    """Each file below `folder`, by its path there, with its bytes."""
    return {str(path.relative_to(folder)): path.read_bytes() for path in sorted(folder.rglob("*")) if path.is_file()}
