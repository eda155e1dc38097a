// xt::pyarray and its pybind11 conversion: what is accepted, refused, copied
// or shared, and that elements are read in logical row-major order whatever
// the NumPy strides.

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <xtensor/xadapt.hpp>
#include <xtensor/xmanipulation.hpp>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "xtensor-python/pyarray.hpp"
#include "support/python_interpreter.hpp"

namespace py = pybind11;

namespace {

using Shape = std::vector<std::size_t>;

// Functions taking arrays, called from Python to go through pybind11's whole
// argument conversion.
PYBIND11_EMBEDDED_MODULE(ulvo23_array_test, m) {
    // Returns its argument, so the bound-function test can check that an exact float64 ndarray
    // comes back as the very same Python object.
    m.def("identity", [](xt::pyarray<double> a) { return a; });
    // The shape vector goes back to Python through the STL conversions of pybind11/stl.h.
    m.def("shape", [](const xt::pyarray<double>& a) { return a.shape(); });
    // The first overload wins in the conversion pass; an exact dtype must
    // still reach the second one in the pass without conversion.
    m.def("which", [](const xt::pyarray<float>&) { return "float32"; });
    m.def("which", [](const xt::pyarray<double>&) { return "float64"; });
}

// Evaluates a Python expression with numpy as np and a few helpers.
py::object eval(const std::string& expression) {
    // A fresh scope on every call: numpy and the helpers are defined again each time, and no names
    // carry over from one expression to the next.
    py::dict scope;
    py::exec(R"(
import numpy as np

def misaligned():
    # float64 values at an odd byte offset: NumPy marks the array unaligned
    a = np.frombuffer(bytearray(8 * 3 + 1), dtype=np.float64, count=3, offset=1)
    a[:] = [1.0, 2.0, 3.0]
    return a

def read_only():
    a = np.arange(4.0)
    a.flags.writeable = False
    return a

class Subclass(np.ndarray):
    pass
)",
             scope);
    // Evaluated in the scope the helpers were just defined in, so expressions can call
    // misaligned(), read_only() and Subclass.
    return py::eval(expression, scope);
}

// Runs pybind11's own type caster directly, with convert choosing between the strict pass and the
// converting pass. It returns null on refusal, and on success a heap copy, so tests can compare
// the wrapped ndarray with the source.
template <class T>
std::unique_ptr<xt::pyarray<T>> load(py::handle source, bool convert) {
    py::detail::make_caster<xt::pyarray<T>> caster;
    if (!caster.load(source, convert)) {
        return nullptr;
    }
    // The rvalue cast_op moves the loaded array out of the caster instead of copying it.
    return std::make_unique<xt::pyarray<T>>(py::detail::cast_op<xt::pyarray<T>&&>(std::move(caster)));
}

// copy_to writes the elements in logical row-major order into a buffer of T. Widening them to
// double lets every dtype be compared against the same table of doubles; for example, int8 -1
// becomes -1.0.
template <class T>
std::vector<double> row_major(const xt::pyarray<T>& a) {
    std::vector<T> elements(a.size());
    a.copy_to(elements.data());
    return std::vector<double>(elements.begin(), elements.end());
}

// ---- conversions through the caster --------------------------------------------------------

struct Conversion {
    const char* name;
    const char* expression;
    // Selects the template instantiation in LoadsShapeAndRowMajorElements and the NumPy dtype name
    // the result must have.
    char dtype;  // NumPy type character of the element type: d f b B i q
    Shape shape;
    std::vector<double> elements;  // logical row-major order
    // Checked as pointer identity between the wrapped ndarray and the evaluated source object.
    bool shared;                   // the source ndarray is used without a copy
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class ConversionTest : public ::testing::TestWithParam<Conversion> {
protected:
    template <class T>
    void check(const char* numpy_type) {
        const Conversion& c = GetParam();
        py::object source = eval(c.expression);
        // Always the converting pass, so lists, scalars and other dtypes are accepted here.
        auto array = load<T>(source, true);
        ASSERT_TRUE(array) << "refused: " << c.expression;
        EXPECT_FALSE(PyErr_Occurred());

        EXPECT_EQ(array->shape(), c.shape);
        EXPECT_EQ(array->dimension(), c.shape.size());
        EXPECT_EQ(array->size(), c.elements.size());
        EXPECT_EQ(row_major(*array), c.elements);

        const py::array& nd = array->ndarray();
        EXPECT_TRUE(nd.dtype().equal(py::dtype(numpy_type)));
        // Shared means the array wraps the source ndarray itself; any conversion or copy yields a
        // different object.
        EXPECT_EQ(nd.ptr() == source.ptr(), c.shared);

        // Back to Python: the array itself.
        py::object back = py::cast(*array);
        // Casting back to Python hands out the wrapped ndarray, not a new array.
        EXPECT_EQ(back.ptr(), nd.ptr());
    }
};

TEST_P(ConversionTest, LoadsShapeAndRowMajorElements) {
    // The dtype character maps each table row to the element type and the NumPy name of that type.
    switch (GetParam().dtype) {
        case 'd': check<double>("float64"); break;
        case 'f': check<float>("float32"); break;
        case 'b': check<signed char>("int8"); break;
        case 'B': check<unsigned char>("uint8"); break;
        case 'i': check<int>("int32"); break;
        case 'q': check<long long>("int64"); break;
        default: FAIL() << "unknown dtype";
    }
}

// Worked cases: the transposed 2x3 is read as 0,3,1,4,2,5, because element (i,j) is original
// (j,i). Reversing the Fortran int64 rows gives 3,4,5,0,1,2, and the needed float64 conversion
// makes a copy. Floats converted to int32 drop their fraction toward zero (1.9 to 1, -2.9 to -2).
// Big-endian, unaligned and subclass sources are copied, while read-only and exact int64 sources
// are shared.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    ::testing::Values(
        Conversion{"list_of_floats", "[1.5, -2.0, 3.25]", 'd', {3}, {1.5, -2.0, 3.25}, false},
        Conversion{"tuple_of_ints", "(1, 2, 3)", 'd', {3}, {1, 2, 3}, false},
        Conversion{"int64_cast_to_float64", "np.arange(4, dtype=np.int64)", 'd', {4}, {0, 1, 2, 3}, false},
        Conversion{"float32_kept", "np.array([[1.5, 2.5], [3.5, 4.5]], dtype=np.float32)", 'f', {2, 2},
                   {1.5, 2.5, 3.5, 4.5}, true},
        Conversion{"c_order_2d", "np.arange(6.0).reshape(2, 3)", 'd', {2, 3}, {0, 1, 2, 3, 4, 5}, true},
        Conversion{"fortran_order_2d", "np.asfortranarray(np.arange(6.0).reshape(2, 3))", 'd', {2, 3},
                   {0, 1, 2, 3, 4, 5}, true},
        Conversion{"transposed", "np.arange(6.0).reshape(2, 3).T", 'd', {3, 2}, {0, 3, 1, 4, 2, 5}, true},
        Conversion{"reversed_slice", "np.arange(10.0)[::-2]", 'd', {5}, {9, 7, 5, 3, 1}, true},
        Conversion{"sliced_3d", "np.arange(24.0).reshape(2, 3, 4)[:, ::2, 1:3]", 'd', {2, 2, 2},
                   {1, 2, 9, 10, 13, 14, 21, 22}, true},
        Conversion{"reversed_fortran_int64_to_float64", "np.asfortranarray(np.arange(6).reshape(2, 3))[::-1]",
                   'd', {2, 3}, {3, 4, 5, 0, 1, 2}, false},
        Conversion{"zero_d_array", "np.array(4.5)", 'd', {}, {4.5}, true},
        Conversion{"python_int_scalar", "7", 'q', {}, {7}, false},
        Conversion{"numpy_float32_scalar", "np.float32(2.5)", 'd', {}, {2.5}, false},
        Conversion{"empty_2d", "np.zeros((0, 3))", 'd', {0, 3}, {}, true},
        Conversion{"empty_list", "[]", 'd', {0}, {}, false},
        Conversion{"nested_list_to_int8", "[[-1, 2], [3, -4]]", 'b', {2, 2}, {-1, 2, 3, -4}, false},
        Conversion{"int64_to_uint8", "np.array([0, 255])", 'B', {2}, {0, 255}, false},
        Conversion{"float_truncated_to_int32", "np.array([1.9, -2.9])", 'i', {2}, {1, -2}, false},
        Conversion{"big_endian_to_native", "np.arange(3, dtype='>f8')", 'd', {3}, {0, 1, 2}, false},
        Conversion{"unaligned_copied", "misaligned()", 'd', {3}, {1, 2, 3}, false},
        Conversion{"read_only_kept", "read_only()", 'd', {4}, {0, 1, 2, 3}, true},
        Conversion{"int64_kept_as_long_long", "np.arange(3, dtype=np.int64)", 'q', {3}, {0, 1, 2}, true},
        Conversion{"subclass_viewed_as_ndarray", "np.arange(3.0).view(Subclass)", 'd', {3}, {0, 1, 2}, false}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

class RefusalTest : public ::testing::TestWithParam<const char*> {};

// Both passes must refuse, and neither may leave a Python error set; the clear afterwards keeps a
// stray error out of later cases.
TEST_P(RefusalTest, LoadFailsWithoutPythonError) {
    py::object source = eval(GetParam());
    EXPECT_FALSE(load<double>(source, true));
    EXPECT_FALSE(load<double>(source, false));
    EXPECT_FALSE(PyErr_Occurred());
    PyErr_Clear();
}

// Strings, bytes, None, mixed or ragged lists, dicts, arbitrary objects and string arrays all have
// no numeric array form.
INSTANTIATE_TEST_SUITE_P(Table, RefusalTest,
                         ::testing::Values("'1.5'", "b'abc'", "bytearray(b'ab')", "None", "[1, 'a']",
                                           "[[1, 2], [3]]", "object()", "{'a': 1}", "np.array(['x', 'y'])"));

// The pass without conversion takes only an aligned ndarray of the dtype.
TEST(NoConvertPass, TakesOnlyArraysOfTheExactDtype) {
    struct Case {
        const char* expression;
        bool accepted;
    };
    // Strides do not matter in the strict pass (the transposed view is accepted), but a list,
    // another dtype, big-endian order, misalignment or a scalar does.
    const Case cases[] = {
        {"np.arange(3.0)", true},
        {"np.arange(6.0).reshape(2, 3).T", true},
        {"[1.0, 2.0]", false},
        {"np.arange(3)", false},
        {"np.arange(3, dtype=np.float32)", false},
        {"np.arange(3, dtype='>f8')", false},
        {"misaligned()", false},
        {"2.5", false},
    };
    for (const Case& c : cases) {
        py::object source = eval(c.expression);
        auto array = load<double>(source, false);
        EXPECT_EQ(static_cast<bool>(array), c.accepted) << c.expression;
        if (array) {
            // Whatever the strict pass accepts, it wraps as the source object with no copy.
            EXPECT_EQ(array->ndarray().ptr(), source.ptr()) << c.expression;
        }
        EXPECT_FALSE(PyErr_Occurred()) << c.expression;
    }
}

TEST(Caster, LeavesReferenceCountsBalanced) {
    py::object kept = eval("np.arange(6.0).reshape(2, 3).T");
    py::object converted = eval("[1, 2, 3]");
    // Counts are taken before the loop; 100 rounds make a reference gained or lost per load show
    // up as a difference.
    const auto kept_refs = Py_REFCNT(kept.ptr());
    const auto converted_refs = Py_REFCNT(converted.ptr());
    for (int i = 0; i < 100; ++i) {
        auto a = load<double>(kept, true);
        auto b = load<double>(converted, true);
        // The reference that back holds is dropped at the end of each round, so it must not change
        // the final counts.
        py::object back = py::cast(*a);
        ASSERT_TRUE(a && b);
    }
    EXPECT_EQ(Py_REFCNT(kept.ptr()), kept_refs);
    EXPECT_EQ(Py_REFCNT(converted.ptr()), converted_refs);
}

// ---- through a bound function ------------------------------------------------------------

TEST(BoundFunction, ConvertsRefusesAndReturnsTheArray) {
    // Registered by PYBIND11_EMBEDDED_MODULE, and importable because the PythonInterpreter
    // environment keeps an interpreter running.
    py::module_ m = py::module_::import("ulvo23_array_test");
    py::object exact = eval("np.arange(6.0).reshape(2, 3)");
    // An exact float64 ndarray passes through untouched: is() checks object identity.
    EXPECT_TRUE(m.attr("identity")(exact).is(exact));

    py::object from_list = m.attr("identity")(eval("[1, 2, 3]"));
    EXPECT_TRUE(py::isinstance<py::array_t<double>>(from_list));
    EXPECT_EQ(from_list.attr("tolist")().cast<std::vector<double>>(), (std::vector<double>{1, 2, 3}));

    EXPECT_EQ(m.attr("shape")(eval("np.zeros((2, 0, 4), dtype=np.int8)")).cast<Shape>(), (Shape{2, 0, 4}));

    EXPECT_EQ(m.attr("which")(eval("np.zeros(2)")).cast<std::string>(), "float64");
    EXPECT_EQ(m.attr("which")(eval("np.zeros(2, dtype=np.float32)")).cast<std::string>(), "float32");
    // A list matches neither overload in the strict pass, so the converting pass takes the first
    // overload registered, float32.
    EXPECT_EQ(m.attr("which")(eval("[1.0]")).cast<std::string>(), "float32");

    // No overload accepts these inputs, so pybind11 raises TypeError to the caller, which surfaces
    // here as error_already_set.
    for (const char* refused : {"'abc'", "None", "b'1'", "[1, 'a']"}) {
        try {
            m.attr("identity")(eval(refused));
            ADD_FAILURE() << "accepted " << refused;
        } catch (py::error_already_set& e) {
            EXPECT_TRUE(e.matches(PyExc_TypeError)) << refused << ": " << e.what();
        }
    }
}

// ---- the array type itself -----------------------------------------------------------------

TEST(PyArray, DefaultAndShapeConstruction) {
    // Default construction gives a one-dimensional array of zero elements, not a zero-dimensional
    // one.
    xt::pyarray<double> empty;
    EXPECT_EQ(empty.shape(), (Shape{0}));
    EXPECT_EQ(empty.dimension(), 1u);
    EXPECT_EQ(empty.size(), 0u);

    // Construction from a shape zero-fills a new C-contiguous array, and int maps to int32.
    xt::pyarray<int> zeros({2, 3});
    EXPECT_EQ(zeros.shape(), (Shape{2, 3}));
    EXPECT_EQ(row_major(zeros), std::vector<double>(6, 0.0));
    EXPECT_TRUE(zeros.ndarray().dtype().equal(py::dtype("int32")));
    EXPECT_NE(zeros.ndarray().flags() & py::array::c_style, 0);
}

TEST(PyArray, FromAdaptedBufferCopiesIntoANewCContiguousArray) {
    std::vector<double> buffer{1, 2, 3, 4, 5, 6};
    xt::pyarray<double> a(xt::adapt(buffer.data(), buffer.size(), xt::no_ownership(), Shape{2, 3}));
    // Overwriting the buffer after construction shows the array holds its own copy of 1..6.
    buffer.assign(6, -1.0);

    EXPECT_EQ(a.shape(), (Shape{2, 3}));
    EXPECT_EQ(row_major(a), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(a.ndarray().flags() & py::array::c_style, 0);
    EXPECT_TRUE(a.ndarray().owndata());
}

TEST(PyArray, FromElementsCopiesIntoANewCContiguousArray) {
    std::vector<unsigned char> buffer{1, 2, 3, 4, 5, 6};
    auto a = xt::pyarray<unsigned char>::from_elements(buffer.data(), Shape{2, 3});
    buffer.assign(6, 0);
    EXPECT_EQ(a.shape(), (Shape{2, 3}));
    EXPECT_EQ(row_major(a), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(a.ndarray().dtype().equal(py::dtype("uint8")));
    EXPECT_NE(a.ndarray().flags() & py::array::c_style, 0);
    EXPECT_TRUE(a.ndarray().owndata());

    const double value = 2.5;
    // An empty shape makes a zero-dimensional array whose single element is read from the pointer.
    auto scalar = xt::pyarray<double>::from_elements(&value, {});
    EXPECT_EQ(scalar.shape(), Shape{});
    EXPECT_EQ(scalar(), 2.5);

    // No element to read: a null pointer is fine, and only then.
    EXPECT_EQ(xt::pyarray<double>::from_elements(nullptr, {0}).shape(), (Shape{0}));
    EXPECT_EQ(xt::pyarray<double>::from_elements(nullptr, {0, 0}).shape(), (Shape{0, 0}));
    EXPECT_THROW(xt::pyarray<double>::from_elements(nullptr, {2}), std::invalid_argument);
}

TEST(PyArray, FromExpressionInRowMajorOrder) {
    std::vector<double> buffer{1, 2, 3, 4, 5, 6};
    auto adapted = xt::adapt(buffer.data(), buffer.size(), xt::no_ownership(), Shape{2, 3});
    // The transpose expression is evaluated into a new 3x2 array, read row-major as 1,4,2,5,3,6.
    xt::pyarray<double> transposed(xt::transpose(adapted));
    EXPECT_EQ(transposed.shape(), (Shape{3, 2}));
    EXPECT_EQ(row_major(transposed), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST(PyArray, IndexingFollowsTheRealStrides) {
    // Three non-C layouts of shape 3x4 (Fortran order, reversed columns of a transpose, a strided
    // slice); each element must match NumPy's own indexing.
    for (const char* expression : {"np.asfortranarray(np.arange(12.0).reshape(3, 4))",
                                   "np.arange(12.0).reshape(4, 3).T[:, ::-1]", "np.arange(24.0)[::2].reshape(3, 4)"}) {
        py::object source = eval(expression);
        auto a = load<double>(source, true);
        ASSERT_TRUE(a);
        ASSERT_EQ(a->shape(), (Shape{3, 4})) << expression;
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 4; ++j) {
                EXPECT_EQ((*a)(i, j), source[py::make_tuple(i, j)].cast<double>()) << expression;
            }
        }
    }
    auto scalar = load<double>(eval("np.array(2.5)"), true);
    EXPECT_EQ((*scalar)(), 2.5);
}

TEST(PyArray, IndexErrorsAndReadOnlyWrites) {
    xt::pyarray<double> a({2, 3});
    // Indices are range-checked: row 2 of 2 rows, column 3 of 3, too few or too many indices, and
    // -1 all throw std::out_of_range.
    EXPECT_THROW(a(2, 0), std::out_of_range);
    EXPECT_THROW(a(0, 3), std::out_of_range);
    EXPECT_THROW(a(0), std::out_of_range);
    EXPECT_THROW(a(0, 0, 0), std::out_of_range);
    EXPECT_THROW(a(-1, 0), std::out_of_range);
    a(1, 2) = 7.0;
    EXPECT_EQ(row_major(a), (std::vector<double>{0, 0, 0, 0, 0, 7}));

    py::object frozen = eval("read_only()");
    auto ro = load<double>(frozen, true);
    ASSERT_TRUE(ro);
    const auto& const_ro = *ro;
    EXPECT_EQ(const_ro(3), 3.0);
    // Const access to a read-only array reads normally, but the non-const operator throws
    // std::logic_error.
    EXPECT_THROW((*ro)(3) = 1.0, std::logic_error);
}

TEST(PyArray, CopiesAreDeepAndMovesTransfer) {
    py::object source = eval("np.asfortranarray(np.arange(6.0).reshape(2, 3))");
    auto view = load<double>(source, true);
    ASSERT_TRUE(view);

    // Copying a Fortran-ordered view yields a new C-contiguous ndarray, so the write to (0,1)
    // leaves the source's 1.0 unchanged.
    xt::pyarray<double> copy(*view);
    EXPECT_NE(copy.ndarray().ptr(), source.ptr());
    EXPECT_NE(copy.ndarray().flags() & py::array::c_style, 0);
    copy(0, 1) = 100.0;
    EXPECT_EQ(source[py::make_tuple(0, 1)].cast<double>(), 1.0);
    EXPECT_EQ(row_major(copy), (std::vector<double>{0, 100, 2, 3, 4, 5}));

    xt::pyarray<double> assigned;
    assigned = *view;
    EXPECT_EQ(row_major(assigned), (std::vector<double>{0, 1, 2, 3, 4, 5}));

    xt::pyarray<double> moved(std::move(copy));
    EXPECT_EQ(moved.shape(), (Shape{2, 3}));
    // A moved-from array no longer holds an ndarray, and even shape() throws std::logic_error.
    EXPECT_THROW(copy.shape(), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

TEST(PyArray, FromNumPyArrayOfAnotherDtypeConverts) {
    py::array_t<long long> ints(std::vector<py::ssize_t>{3});
    for (py::ssize_t i = 0; i < 3; ++i) {
        ints.mutable_at(i) = 10 * i;
    }
    // An ndarray of another dtype is converted (0, 10, 20); one of the exact dtype is wrapped
    // without a copy.
    xt::pyarray<double> a(ints);
    EXPECT_EQ(row_major(a), (std::vector<double>{0, 10, 20}));

    py::array_t<double> doubles(std::vector<py::ssize_t>{2});
    xt::pyarray<double> shared(doubles);
    EXPECT_EQ(shared.ndarray().ptr(), doubles.ptr());
}

TEST(PyArray, CopiesItsFirstElementsInRowMajorOrder) {
    for (const char* expression :
         {"np.arange(12.0).reshape(3, 4)", "np.asfortranarray(np.arange(12.0).reshape(3, 4))",
          "np.arange(12.0).reshape(4, 3).T[:, ::-1]", "np.arange(24.0)[::2].reshape(3, 4)"}) {
        py::object source = eval(expression);
        // NumPy's ravel gives the row-major reference list that copy_to must match.
        const auto all = eval("lambda a: a.ravel().tolist()")(source).cast<std::vector<double>>();
        auto a = load<double>(source, true);
        ASSERT_TRUE(a);
        for (std::size_t count : {0, 1, 3, 4, 5, 12}) {
            // The extra slot, set to -1, catches any write beyond count; a count of 0 must write
            // nothing at all.
            std::vector<double> out(count + 1, -1.0);
            a->copy_to(out.data(), count);
            EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count)),
                      std::vector<double>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)))
                << expression << ", " << count;
            EXPECT_EQ(out[count], -1.0) << expression << ": written beyond " << count;
        }
        std::vector<double> untouched(13, -1.0);
        // Asking for 13 of 12 elements throws before anything is written, so the buffer stays all
        // -1.
        EXPECT_THROW(a->copy_to(untouched.data(), 13), std::out_of_range);
        EXPECT_EQ(untouched, std::vector<double>(13, -1.0));
    }
}

}  // namespace
