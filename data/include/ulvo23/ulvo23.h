/* The data library: every record of the message set with its lifecycle
 * functions (_new, _copy, _free_members, _free), the message-type numbering,
 * and the functions that work on any message through its type.
 * Compiles as C and as C++; every function has an unmangled name. */
#ifndef ULVO23_ULVO23_H
#define ULVO23_ULVO23_H

#include "ulvo23/utils.h"
#include "ulvo23/records.h"
#include "ulvo23/message_functions.h"

#endif /* ULVO23_ULVO23_H */
