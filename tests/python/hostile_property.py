"""Every class of the catalogue, present and future, against hostile arguments.

Each example builds an object of one class and makes a few calls on it: a
setter (the message classes' inherited header setters included), the class's
constructor, or a misuse of __init__ or __class__. Arguments are drawn from
what the field takes and from what it must refuse. Every call either succeeds,
and the field reads back what it was given, or raises one of REFUSALS and
changes nothing: every field of the object reads as before, and so do the
argument objects. A setter that succeeds changes no field but its own and the
fields tied to it (arrays sharing its count, the optional record its flag
guards, the header of a message).

Examples per class: ULVO23_HYPOTHESIS_EXAMPLES (default 25).

test_hostile_input.py runs this file in a child interpreter, so that a crash
fails that one test instead of ending the whole run:
    ULVO23_XTENSOR_BUILD_DIR=build/test python3 -m pytest tests/python/hostile_property.py
"""

import enum
import math
import operator
import os
import warnings
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import ulvo23_xtensor as ulvo

from catalogue_model import load_catalogue

REFUSALS = (TypeError, ValueError, OverflowError, RuntimeError, MemoryError)
EXAMPLES = int(os.environ.get("ULVO23_HYPOTHESIS_EXAMPLES", "25"))
CALLS_PER_EXAMPLE = 4

CATALOGUE = load_catalogue()
RECORDS = {record.name: record for record in CATALOGUE.records}
CLASSES = {name: getattr(ulvo, name) for name in RECORDS}
# A Python subclass of every class: accepted wherever the class is.
SUBCLASSES = {name: type("Py" + name, (cls,), {}) for name, cls in CLASSES.items()}

INTEGER_RANGES = {
    "i8": (-(2**7), 2**7 - 1), "u8": (0, 2**8 - 1), "i16": (-(2**15), 2**15 - 1), "u16": (0, 2**16 - 1),
    "i32": (-(2**31), 2**31 - 1), "u32": (0, 2**32 - 1), "i64": (-(2**63), 2**63 - 1), "u64": (0, 2**64 - 1),
}
DTYPES = {"f64": np.float64, "f32": np.float32, "i8": np.int8, "u8": np.uint8, "i32": np.int32, "i64": np.int64}
COUNT_LIMITS = {"u8": 2**8 - 1, "u16": 2**16 - 1, "u64": 2**64 - 1}
ENUMERATIONS = [value for value in vars(ulvo).values() if isinstance(value, type) and issubclass(value, enum.Enum)]


class Truthless:
    def __bool__(self):
        raise ValueError("no truth value")


class IndexOnly:
    """An integer through __index__ alone."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class StrSubclass(str):
    pass


# --- reading objects back ------------------------------------------------------------------------


def plain_array(value):
    array = np.ascontiguousarray(value)
    if array.dtype.kind == "f":
        array = np.where(np.isnan(array), np.nan, array)  # one NaN pattern
    return ("array", array.dtype.str, array.shape, array.tobytes())


def plain_object(name, obj):
    """An object read through the getters of the class `name` (which may be
    a base of the object's class)."""
    try:
        return (name, tuple(read(RECORDS[name], obj).items()))
    except RuntimeError:
        return (name, "holds no record")


def plain(field, value):
    """A comparable form of what a getter of `field` returned."""
    if field.kind == "scalar":
        return "nan" if isinstance(value, float) and math.isnan(value) else (type(value).__name__, value)
    if field.kind in ("string", "enum"):
        return value
    if field.kind in ("record", "optional"):
        return plain_object(field.record, value)
    if field.kind in ("fixed", "array", "matrix"):
        assert isinstance(value, np.ndarray) and value.dtype == DTYPES[field.scalar]
        return plain_array(value)
    if field.kind == "list":
        assert isinstance(value, list)
        return tuple(plain_object(field.record, element) for element in value)
    raise AssertionError(field.kind)


def read(record, obj):
    return {f.name: plain(f, getattr(obj, "get_" + f.name)()) for f in record.parameters}


def bound_class_name(value):
    """The name of the bound class an object is an instance of, or None."""
    for cls in type(value).__mro__:
        if cls.__module__ == ulvo.__name__ and cls.__name__ in RECORDS:
            return cls.__name__
    return None


def plain_argument(value):
    """What an argument object holds, to check that a call left it alone."""
    if isinstance(value, np.ndarray):
        return ("array", value.dtype.str, value.shape, value.tobytes())
    if isinstance(value, (list, tuple)):
        # Over-long lists repeat one element: read each distinct object once.
        forms = {}
        for element in value:
            if id(element) not in forms:
                forms[id(element)] = plain_argument(element)
        return tuple(forms[id(element)] for element in value)
    name = bound_class_name(value)
    return plain_object(name, value) if name else None


# --- what a field reads back after it was given a value ------------------------------------------


def expected(field, value, flag=True):
    """The plain form a getter of `field` returns after `value` was accepted.
    `flag` is the state of an optional record's flag."""
    kind = field.kind
    if kind == "scalar":
        if field.scalar == "bool":
            return ("bool", bool(value))
        if field.scalar in INTEGER_RANGES:
            return ("int", operator.index(value))
        number = float(value) if field.scalar == "f64" else float(np.float32(float(value)))
        return "nan" if math.isnan(number) else ("float", number)
    if kind == "string":
        return str(value) if isinstance(value, str) else bytes(value).decode("utf-8")
    if kind == "enum":
        return value
    if kind == "record":
        return plain_object(field.record, value)
    if kind == "optional":
        return plain_object(field.record, value) if flag else (field.record, "holds no record")
    array = np.asarray(value, dtype=DTYPES.get(field.scalar))
    if kind == "fixed":
        return plain_array(array)
    if kind == "array":
        return plain_array(array.reshape(-1))
    if kind == "matrix":
        return plain_array(array if array.ndim == 2 else np.empty((0, 0), array.dtype))
    if kind == "list":
        return tuple(plain_object(field.record, element) for element in value)
    raise AssertionError(kind)


def ties(record, field):
    """Fields of `record` that setting `field` may change besides itself."""
    tied = set()
    if field.counted_by:
        tied |= set(record.field(field.counted_by).counts) - {field.name}
    tied |= {f.name for f in record.parameters if f.kind == "optional" and f.flag == field.name}
    return tied


def shares_count(record, field):
    return bool(field.counted_by) and len(record.field(field.counted_by).counts) > 1


def leads_count(record, field):
    """Whether the constructor takes a shared count from this field's argument."""
    count = record.field(field.counted_by)
    return (getattr(count, "leader", None) or count.counts[0]) == field.name


def shared_length(record, field, state):
    """The shared count of `field` in a built object, as its leader reads (`state`)."""
    count = record.field(field.counted_by)
    leader = getattr(count, "leader", None) or count.counts[0]
    got = state[leader]
    return len(got) if record.field(leader).kind == "list" else got[2][0]


def constructor_expected(record, field, value, flag, state):
    """As expected(), for a constructor argument of an object that reads as
    `state`: a square matrix that follows a shared count takes its n by n
    elements in any shape, and an array that takes a prefix of n elements
    reads as its first n (as none when it is empty or n is 0)."""
    if field.kind == "matrix" and shares_count(record, field) and not leads_count(record, field):
        array = np.asarray(value, dtype=DTYPES[field.scalar])
        n = math.isqrt(array.size)
        if n * n == array.size:
            return plain_array(array.reshape(n, n))
    if field.kind == "array" and field.takes_prefix:
        array = np.asarray(value, dtype=DTYPES[field.scalar]).reshape(-1)
        n = shared_length(record, field, state)
        if 0 < array.size < n:
            raise ValueError(f"{array.size} elements, fewer than the count {n}")
        return plain_array(array[:n])
    return expected(field, value, flag)


# --- strategies: values each field kind takes, and values it must refuse -------------------------

floats = st.floats(allow_nan=True, allow_infinity=True)


def objects(name, cls=None):
    """A constructed object of the class `name` (or of `cls`) with valid fields."""
    record = RECORDS[name]
    return arguments(record).map(lambda args: (cls or CLASSES[name])(*args))


@st.composite
def arguments(draw, record):
    """Valid constructor arguments of `record`. Of the arrays, matrices and
    lists that share a count, the one leading it sets n and the others take
    n (n by n) elements or none; an array that takes a prefix, more too."""
    lengths = {}
    args = []
    for f in record.parameters:
        if shares_count(record, f):
            n = lengths.setdefault(f.counted_by, draw(st.integers(0, 3)))
            follower = [n, 0, n + 2] if f.takes_prefix else [n, 0]
            args.append(draw(sized(f, n if leads_count(record, f) else draw(st.sampled_from(follower)))))
        else:
            args.append(draw(KINDS[f.kind][0](f)))
    return args


def sized(field, n):
    if field.kind == "list":
        return st.lists(objects(field.record), min_size=n, max_size=n)
    shape = (n, n) if field.kind == "matrix" else n
    return hnp.arrays(DTYPES[field.scalar], shape, elements=array_elements(field.scalar))


any_object = st.sampled_from(sorted(RECORDS)).flatmap(objects)
unbuilt_object = st.sampled_from(sorted(RECORDS)).map(lambda name: CLASSES[name].__new__(CLASSES[name]))
anything = st.one_of(
    st.sampled_from([None, "text", b"bytes", bytearray(b"x"), 1j, Truthless(), math.nan, math.inf, -math.inf,
                     2**64, -(2**70), 10**400, Fraction(1, 3), Decimal("nan")]),
    st.builds(object), st.builds(list), st.builds(dict), any_object, unbuilt_object,
)
non_integral = st.one_of(
    floats, floats.map(np.float64), floats.map(np.float32), floats.map(np.array),
    st.fractions(), st.decimals(), st.complex_numbers(), st.complex_numbers().map(np.complex128),
    st.sampled_from([7.0, np.float64(7.0), np.array(7.0), Fraction(7), Decimal(7), "7"]),
)


def valid_scalar(f):
    if f.scalar == "bool":
        return st.booleans()
    if f.scalar in INTEGER_RANGES:
        return st.integers(*INTEGER_RANGES[f.scalar])
    return st.floats(width=32 if f.scalar == "f32" else 64)


def hostile_scalar(f):
    if f.scalar == "bool":
        return st.one_of(
            st.none(), st.integers(), floats, st.booleans().map(np.bool_),
            st.sampled_from([np.array([True, False]), np.array(True), Truthless(), "", "x", []]), anything,
        )
    if f.scalar in INTEGER_RANGES:
        low, high = INTEGER_RANGES[f.scalar]
        return st.one_of(
            st.sampled_from([low - 1, high + 1, low, high, True, False, 2**64, -(2**63) - 1, 2**1000]),
            st.integers(low - 2, high + 2).map(IndexOnly),
            st.integers(-(2**63), 2**63 - 1).map(np.int64), st.integers(0, 2**64 - 1).map(np.uint64),
            st.integers(-128, 127).map(np.int8), st.integers(-(2**63), 2**63 - 1).map(np.array),
            st.sampled_from([np.array([1]), IndexOnly(1.5), IndexOnly(None)]),
            non_integral, anything,
        )
    return st.one_of(
        st.integers(), non_integral, st.sampled_from([np.array([1.5]), np.array([1.0, 2.0]), "1.5", Decimal("snan")]),
        anything,
    )


def valid_string(f):
    return st.text(st.characters(exclude_categories=("Cs",), exclude_characters="\0"), max_size=8)


def hostile_string(f):
    return st.one_of(
        st.text(max_size=8), st.text(st.characters(codec="utf-8"), max_size=8).map(lambda s: s.encode()),
        st.binary(max_size=8), st.binary(max_size=8).map(bytearray), st.text(max_size=4).map(StrSubclass),
        st.sampled_from(["a\0b", "\0", b"\0", "\ud800", b"\xff", b"\xc3", memoryview(b"x"), 5]), anything,
    )


def members(f):
    return list(getattr(ulvo, f.enum.python_name))


def valid_enum(f):
    return st.sampled_from(members(f))


def hostile_enum(f):
    foreign = [m for e in ENUMERATIONS for m in e if e.__name__ != f.enum.python_name]
    return st.one_of(
        st.sampled_from(foreign), st.integers(-1, 70), st.sampled_from([m.name for m in members(f)]),
        st.sampled_from([m.value for m in members(f)]).map(IndexOnly), anything,
    )


def valid_record(f):
    return objects(f.record)


def hostile_record(f):
    cls = CLASSES[f.record]
    return st.one_of(objects(f.record, SUBCLASSES[f.record]), st.just(cls).map(lambda c: c.__new__(c)), anything)


def array_elements(code):
    return hnp.from_dtype(np.dtype(DTYPES[code]))


def valid_fixed(f):
    return hnp.arrays(DTYPES[f.scalar], f.shape, elements=array_elements(f.scalar))


def valid_array(f):
    return hnp.arrays(DTYPES[f.scalar], st.integers(0, 4), elements=array_elements(f.scalar))


def valid_matrix(f):
    return st.integers(0, 3).flatmap(
        lambda n: hnp.arrays(DTYPES[f.scalar], (n, n), elements=array_elements(f.scalar)))


def count_limit(f):
    """How many elements the count field of `f` holds (None for a fixed array)."""
    if not f.counted_by:
        return None
    record = next(r for r in CATALOGUE.records if any(field is f for field in r.fields))
    return COUNT_LIMITS[record.field(f.counted_by).scalar]


def hostile_array(f):
    """Wrong shapes and ranks, over-long and empty input, other element types
    (NaN and infinities among them), array-likes and things that are none."""
    valid = KINDS[f.kind][0](f)
    shapes = hnp.array_shapes(min_dims=0, max_dims=3, min_side=0, max_side=6)
    choices = [
        hnp.arrays(st.sampled_from([np.float64, np.float32, np.int64, np.uint8, np.bool_, np.complex128]), shapes),
        valid.map(lambda a: a.tolist()), valid.map(lambda a: a[::-1]), valid.map(lambda a: a.T),
        valid.map(lambda a: a.astype(np.float32)), floats.map(lambda x: [x, x, x]),
        st.sampled_from([[[1.0, 2.0], [3.0]], np.array(["a", "b", "c"]), np.array([None, 1.0]), [], np.empty(0),
                         np.empty((0, 0)), np.array(1.0), "abc", b"abc"]),
        anything,
    ]
    bound = count_limit(f)
    if f.kind == "matrix" and bound <= 2**8:
        choices.append(st.sampled_from([bound, bound + 1]).map(lambda n: np.zeros((n, n))))
    elif f.kind == "array" and bound <= 2**16:
        choices.append(st.sampled_from([bound, bound + 1]).map(lambda n: np.full(n, np.nan)))
    return st.one_of(*choices)


def valid_list(f):
    return st.lists(objects(f.record), max_size=3)


def hostile_list(f):
    element = objects(f.record)
    choices = [
        st.lists(st.one_of(element, st.none(), any_object, unbuilt_object), max_size=3),
        st.lists(element, max_size=3).map(tuple), st.lists(objects(f.record, SUBCLASSES[f.record]), max_size=2),
        st.sampled_from(["ab", b"ab", {}]), anything,
    ]
    bound = count_limit(f)
    if bound <= 2**16:
        choices.append(element.map(lambda e: [e] * (bound + 1)))
    return st.one_of(*choices)


# Per field kind: what it takes, and what it is given besides.
KINDS = {
    "scalar": (valid_scalar, hostile_scalar),
    "string": (valid_string, hostile_string),
    "enum": (valid_enum, hostile_enum),
    "record": (valid_record, hostile_record),
    "optional": (valid_record, hostile_record),
    "fixed": (valid_fixed, hostile_array),
    "array": (valid_array, hostile_array),
    "matrix": (valid_matrix, hostile_array),
    "list": (valid_list, hostile_list),
}


def argument_for(f):
    return st.one_of(KINDS[f.kind][0](f), KINDS[f.kind][1](f))


# --- the calls -----------------------------------------------------------------------------------


def unchanged(arguments_before, arguments):
    assert [plain_argument(a) for a in arguments] == arguments_before, "an argument was changed"


def read_back(got, field, value, want):
    """Checks what a getter returned against want(), the form `value` reads back as."""
    try:
        wanted = want()
    except Exception as error:  # the value is one the field cannot hold
        raise AssertionError(f"{field.name} accepted {value!r}, which it should refuse ({error!r})") from None
    assert got == wanted, f"{field.name} was given {value!r}"


def call_setter(data, record, obj):
    setters = {f"{record.name}.set_{f.name}": (record, f) for f in record.parameters}
    if record.is_message:  # the header accessors every message inherits
        header = RECORDS["TypeHeader"]
        setters.update({f"TypeHeader.set_{f.name}": (header, f) for f in header.parameters})
    owner, field = setters[data.draw(st.sampled_from(sorted(setters)), label="setter")]
    value = data.draw(argument_for(field), label="value")
    arguments_before = [plain_argument(value)]
    before = read(record, obj)
    try:
        getattr(obj, "set_" + field.name)(value)
    except REFUSALS:
        assert read(record, obj) == before, "a refused setter changed the object"
        unchanged(arguments_before, [value])
        return
    unchanged(arguments_before, [value])
    after = read(record, obj)
    if owner is record:
        flag = field.kind != "optional" or getattr(obj, "get_" + field.flag)()
        read_back(after[field.name], field, value, lambda: expected(field, value, flag))
        may_change = {field.name} | ties(record, field)
    else:
        read_back(plain(field, getattr(obj, "get_" + field.name)()), field, value, lambda: expected(field, value))
        may_change = {record.parameters[0].name}
    assert {k: v for k, v in after.items() if k not in may_change} == {
        k: v for k, v in before.items() if k not in may_change}, "a setter changed another field"


def call_constructor(data, record, obj):
    cls = CLASSES[record.name]
    args = data.draw(arguments(record), label="valid arguments")
    for position in data.draw(st.sets(st.integers(0, len(args) - 1), max_size=2), label="replaced"):
        args[position] = data.draw(argument_for(record.parameters[position]), label="argument")
    shape = data.draw(st.sampled_from(["positional", "positional", "positional", "short", "long", "keyword"]))
    arguments_before = [plain_argument(a) for a in args]
    try:
        if shape == "short":
            built = cls(*args[:-1])
        elif shape == "long":
            built = cls(*args, None)
        elif shape == "keyword":
            built = cls(*args[:-1], **{record.parameters[-1].name: args[-1]})
        else:
            built = cls(*args)
    except REFUSALS:
        unchanged(arguments_before, args)
        return
    assert shape == "positional", f"{record.name} took {shape} arguments"
    unchanged(arguments_before, args)
    given = dict(zip((f.name for f in record.parameters), args))
    state = read(record, built)
    for f, value in zip(record.parameters, args):
        flag = f.kind != "optional" or bool(given[f.flag])
        read_back(state[f.name], f, value, lambda: constructor_expected(record, f, value, flag, state))


def call_misuse(data, record, obj):
    """__init__ of this or another class on a built object, this class's
    __init__ on another object, __class__ assignment, and a setter called on
    something that is no built object of the class. Each raises and changes
    nothing."""
    cls = CLASSES[record.name]
    other_name = data.draw(st.sampled_from(sorted(RECORDS)), label="other class")
    other_cls = CLASSES[other_name]
    other = data.draw(st.one_of(objects(other_name), st.just(other_cls).map(lambda c: c.__new__(c))), label="other")
    misuse = data.draw(st.sampled_from(["reinit", "foreign init", "init on other", "class", "setter on other"]))
    errors = TypeError
    if misuse == "reinit":
        target, args = obj, data.draw(arguments(record))
        call = lambda: cls.__init__(obj, *args)  # noqa: E731
    elif misuse == "foreign init":
        target, args = obj, data.draw(arguments(RECORDS[other_name]))
        call = lambda: other_cls.__init__(obj, *args)  # noqa: E731
    elif misuse == "init on other":
        if type(other) is cls:
            return  # an object of the class itself that is not yet built: an ordinary construction
        target, args = other, data.draw(arguments(record))
        call = lambda: cls.__init__(other, *args)  # noqa: E731
    elif misuse == "class":
        new_class = data.draw(st.sampled_from([other_cls, SUBCLASSES[other_name], SUBCLASSES[record.name]]))
        target = obj

        def call():
            obj.__class__ = new_class
    else:
        # Not an instance of the class, or one of the class that holds no record.
        target = other if not isinstance(other, cls) else cls.__new__(cls)
        errors = (TypeError, RuntimeError)
        field = record.field(data.draw(st.sampled_from([f.name for f in record.parameters]), label="field"))
        value = data.draw(KINDS[field.kind][0](field), label="value")
        call = lambda: getattr(cls, "set_" + field.name)(target, value)  # noqa: E731
    before = (type(target), plain_argument(target))
    with pytest.raises(errors):
        call()
    assert (type(target), plain_argument(target)) == before, f"{misuse} changed an object"


CALLS = [call_setter, call_setter, call_setter, call_constructor, call_misuse]


@pytest.mark.parametrize("name", sorted(RECORDS))
@settings(max_examples=EXAMPLES, deadline=None, database=None,
          suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.filter_too_much])
@given(data=st.data())
def test_hostile_calls(name, data):
    record = RECORDS[name]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # NumPy's casting and deprecation warnings
        obj = data.draw(objects(name), label="object")
        for _ in range(CALLS_PER_EXAMPLE):
            data.draw(st.sampled_from(CALLS), label="call")(data, record, obj)
