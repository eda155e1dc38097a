"""The accessors of every message class: a getter and a setter per field, in
field order, and none for a count. The fields are those of the message tests'
tables, so a class's row there is all it needs here; a message class without
a row fails."""

import pytest

import ulvo23_xtensor as ulvo

import test_metadata_messages
import test_point_messages
import test_position_messages
import test_satnav_messages
import test_scalar_messages
import test_time_messages
import test_vector_messages
from message_set import MESSAGE_TYPE_MEMBERS

TABLES = [
    module.MESSAGES
    for module in (test_metadata_messages, test_point_messages, test_position_messages, test_satnav_messages,
                   test_scalar_messages, test_time_messages, test_vector_messages)
]
CASES = [(table, name) for table in TABLES for name in table.fields]


@pytest.mark.parametrize("table, name", CASES, ids=[name for _, name in CASES])
def test_accessors_in_field_order(table, name):
    table.check_accessors_in_field_order(name)


def test_every_message_class_has_a_row():
    names = [name for _, name in CASES]
    classes = [name for name, value in vars(ulvo).items()
               if isinstance(value, type) and issubclass(value, ulvo.TypeHeader) and value is not ulvo.TypeHeader]
    assert sorted(names) == sorted(classes)
    assert len(classes) == len(MESSAGE_TYPE_MEMBERS) - 3  # all but ULVO_UNDEFINED and the extended range
