/* Releasing any message, and the runtime names of the message types. */
#include <stdio.h>

#include "record_dispatch.h"
#include "ulvo23/message_functions.h"

void ulvo23_free(Ulvo23TypeHeader* message)
{
    /* A message of type 0 is left alone, silently. */
    if (message == NULL || ulvo23_type_number(message) == 0) {
        return;
    }
    if (!ulvo23_dispatch_free(message)) {
        printf("ulvo23_free: cannot free message of type %i\n",
               ulvo23_signed_type(ulvo23_type_number(message)));
    }
}

const char* ulvo23_runtime_type_get_name(Ulvo23MessageType message_type)
{
    const uint32_t number = (uint32_t)message_type;
    if (number == 0) {
        return "UNDEFINED";
    }
    const char* name = ulvo23_dispatch_name(number);
    if (name == NULL) {
        printf("ulvo23_runtime_type_get_name: cannot get name from message of type %i\n",
               ulvo23_signed_type(number));
    }
    return name;
}
