"""Writes the dispatch by message-type number, from the catalogue's message list.

The message-level functions of the data library and the message-level
operations of the object library take any message and act on it as the record
or class of its message type. The tables behind them are written here:

- data/record_dispatch.c: the record of each number (time of validity, _copy,
  _free) and the runtime type names; declared in data/record_dispatch.h.
- objects/class_dispatch.cpp: the class of each number; declared in
  objects/class_dispatch.hpp.
- tests/message_classes.hpp: every message, as a type list for the native
  tests.
"""

from __future__ import annotations

from .catalogue import Catalogue, Record, snake
from .text import c_banner, cpp_banner


def emit(catalogue: Catalogue) -> dict[str, str]:
    messages = _messages(catalogue)
    return {
        "data/record_dispatch.c": _record_dispatch(catalogue, messages),
        "objects/class_dispatch.cpp": _class_dispatch(messages),
        "tests/message_classes.hpp": _test_list(messages),
    }


def _messages(catalogue: Catalogue) -> list[Record]:
    """The message records in the order of their numbers (the catalogue has a
    record for every message of its list)."""
    return [catalogue.record(name) for name in catalogue.message_names]


def type_name(message_name: str) -> str:
    """Runtime type name of a message: ULVO23_ and its member name without ULVO_."""
    return f"ULVO23_{snake(message_name).upper()}"


def _member(record: Record) -> str:
    return f"ULVO_{record.snake.upper()}"


def _record_dispatch(catalogue: Catalogue, messages: list[Record]) -> str:
    names = "\n".join(f'    "{type_name(name)}",' for name in catalogue.message_names)
    time_cases, copy_cases, free_cases = [], [], []
    for record in messages:
        case = f"    case {_member(record)}:\n"
        time_cases.append(case + f"        return &(({record.c_type}*)message)->time_of_validity;\n")
        copy_cases.append(
            case + f"        return (Ulvo23TypeHeader*){record.function('copy')}((const {record.c_type}*)message);\n"
        )
        free_cases.append(case + f"        {record.function('free')}(({record.c_type}*)message);\n        return true;\n")
    return (
        c_banner()
        + '#include "record_dispatch.h"\n\n'
        + "/* Names of the messages 1 to "
        + str(len(catalogue.message_names))
        + ", in number order. */\n"
        + f"static const char* const message_names[] = {{\n{names}\n}};\n\n"
        + "const char* ulvo23_dispatch_name(uint32_t message_type)\n{\n"
        + "    if (message_type < 1 || message_type > sizeof message_names / sizeof message_names[0]) {\n"
        + "        return NULL;\n    }\n"
        + "    return message_names[message_type - 1];\n}\n\n"
        + "Ulvo23TypeTimestamp* ulvo23_dispatch_time_of_validity(Ulvo23TypeHeader* message)\n{\n"
        + "    switch ((uint32_t)message->message_type) {\n"
        + "".join(time_cases)
        + "    default:\n        return NULL;\n    }\n}\n\n"
        + "Ulvo23TypeHeader* ulvo23_dispatch_copy(const Ulvo23TypeHeader* message)\n{\n"
        + "    switch ((uint32_t)message->message_type) {\n"
        + "".join(copy_cases)
        + "    default:\n        return NULL;\n    }\n}\n\n"
        + "bool ulvo23_dispatch_free(Ulvo23TypeHeader* message)\n{\n"
        + "    switch ((uint32_t)message->message_type) {\n"
        + "".join(free_cases)
        + "    default:\n        return false;\n    }\n}\n"
    )


def _class_dispatch(messages: list[Record]) -> str:
    includes = "".join(f'#include "ulvo23_xtensor/{r.name}.hpp"\n' for r in messages)
    cases = "".join(
        f"    case {_member(r)}:\n        return &message_class_of<{r.name}>;\n" for r in messages
    )
    return (
        cpp_banner()
        + '#include "class_dispatch.hpp"\n\n'
        + includes
        + "\nnamespace ulvo23_xtensor::detail {\n\n"
        + "const MessageClass* message_class(std::uint32_t message_type)\n{\n"
        + "    switch (message_type) {\n"
        + cases
        + "    default:\n        return nullptr;\n    }\n}\n\n"
        + "}  // namespace ulvo23_xtensor::detail\n"
    )


def _test_list(messages: list[Record]) -> str:
    entries = ",\n".join(
        f"    Message<ulvo23_xtensor::{r.name}, {r.c_type}, {_member(r)}, {str(r.group == 'metadata').lower()}>"
        for r in messages
    )
    return (
        cpp_banner()
        + "// Every message of the catalogue, for typed tests.\n"
        + "#ifndef ULVO23_TESTS_MESSAGE_CLASSES_HPP\n#define ULVO23_TESTS_MESSAGE_CLASSES_HPP\n\n"
        + "#include <gtest/gtest.h>\n\n#include <string>\n\n"
        + '#include "ulvo23/ulvo23.h"\n#include "ulvo23_xtensor/ulvo23_xtensor.hpp"\n\n'
        + "namespace ulvo23_tests {\n\n"
        + "// A message: its class, its record, its number and whether it is a metadata message.\n"
        + "template <class Class, class Record, Ulvo23MessageType Type, bool Metadata>\n"
        + "struct Message {\n"
        + "    using class_type = Class;\n"
        + "    using record_type = Record;\n"
        + "    static constexpr Ulvo23MessageType message_type = Type;\n"
        + "    static constexpr bool is_metadata = Metadata;\n"
        + "};\n\n"
        + f"using Messages = ::testing::Types<\n{entries}>;\n\n"
        + "// Names typed tests after the message number.\n"
        + "struct MessageNames {\n"
        + "    template <class M>\n"
        + "    static std::string GetName(int)\n"
        + "    {\n"
        + '        return "type" + std::to_string(static_cast<int>(M::message_type));\n'
        + "    }\n"
        + "};\n\n"
        + "}  // namespace ulvo23_tests\n\n"
        + "#endif  // ULVO23_TESTS_MESSAGE_CLASSES_HPP\n"
    )
