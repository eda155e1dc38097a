// The object library: a wrapper class in namespace ulvo23_xtensor for every
// record of the message set, with typed accessors, arrays as xt::pyarray, the
// arithmetic, comparisons and text forms of the two time classes, and the
// operations on any message through its type (convert_message and the like).
#ifndef ULVO23_XTENSOR_ULVO23_XTENSOR_HPP
#define ULVO23_XTENSOR_ULVO23_XTENSOR_HPP

#include "ulvo23_xtensor/TypeHeader.hpp"
#include "ulvo23_xtensor/classes.hpp"
#include "ulvo23_xtensor/time_operations.hpp"
#include "ulvo23_xtensor/ulvo_xtensor.hpp"

#endif  // ULVO23_XTENSOR_ULVO23_XTENSOR_HPP
