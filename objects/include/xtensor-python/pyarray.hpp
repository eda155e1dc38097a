// xt::pyarray<T>: an n-dimensional array held as a NumPy ndarray, and its
// pybind11 type caster.
//
// Element types: double, float, signed char, unsigned char, int and long long
// (NumPy float64, float32, int8, uint8, int32 and int64).
//
// The array always holds a NumPy array of exactly that dtype, in native byte
// order and aligned, but with whatever strides NumPy gave it: Fortran order,
// transposed, sliced and reversed views are kept as they are and are read in
// logical row-major order through their real strides.
//
// Every operation touches Python objects and so needs the interpreter lock.
// Making an array (every constructor, copies included) or taking one from
// NumPy first checks that the interpreter is running and throws
// std::runtime_error when it is not, so a program that uses the wrappers
// without starting it gets an exception instead of a crash. An array exists
// only once one was made, so reading and releasing one need no check; a
// program keeps the interpreter running for as long as it holds arrays.

#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <xtensor/xadapt.hpp>
#include <xtensor/xexpression.hpp>
#include <xtensor/xnoalias.hpp>

#include "ulvo23_xtensor/pybind11_internals.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace xt {

namespace pyarray_detail {

template <class T>
struct is_element_type : std::false_type {};
template <>
struct is_element_type<double> : std::true_type {};
template <>
struct is_element_type<float> : std::true_type {};
template <>
struct is_element_type<signed char> : std::true_type {};
template <>
struct is_element_type<unsigned char> : std::true_type {};
template <>
struct is_element_type<int> : std::true_type {};
template <>
struct is_element_type<long long> : std::true_type {};

// Conversion of anything array-like: force the cast to the element dtype and
// insist on aligned storage, so elements can be read through a T pointer.
// No contiguity is asked for: an aligned ndarray of the right dtype is taken
// as it is, without a copy.
constexpr int ndarray_flags =
    pybind11::array::forcecast | ulvo23_xtensor::pybind11_internals::npy_api::NPY_ARRAY_ALIGNED_;

struct null_tag {};

[[noreturn]] __attribute__((cold, noinline)) inline void throw_no_interpreter() {
    throw std::runtime_error(
        "xt::pyarray: the Python interpreter is not running and must be started first "
        "(pybind11::scoped_interpreter)");
}

// Throws unless the interpreter is running (a call that reads one flag),
// before anything Python is touched.
inline void require_interpreter() {
    if (__builtin_expect(Py_IsInitialized() == 0, 0)) {
        throw_no_interpreter();
    }
}

// The extents of a shape as NumPy takes them, held on the stack for the
// usual few dimensions.
class extents {
public:
    template <class Shape>
    explicit extents(const Shape& shape) {
        const auto nd = static_cast<std::size_t>(std::distance(std::begin(shape), std::end(shape)));
        if (nd > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            throw std::length_error("xt::pyarray: too many dimensions");
        }
        if (nd > m_local.size()) {
            m_heap.resize(nd);
        }
        pybind11::ssize_t* out = data();
        for (const auto extent : shape) {
            if (static_cast<std::size_t>(extent) >
                static_cast<std::size_t>(std::numeric_limits<pybind11::ssize_t>::max())) {
                throw std::length_error("xt::pyarray: extent too large");
            }
            *out++ = static_cast<pybind11::ssize_t>(extent);
        }
        m_dimension = static_cast<int>(nd);
    }

    int dimension() const { return m_dimension; }
    pybind11::ssize_t* data() { return m_heap.empty() ? m_local.data() : m_heap.data(); }
    const pybind11::ssize_t* data() const { return m_heap.empty() ? m_local.data() : m_heap.data(); }

private:
    std::array<pybind11::ssize_t, 4> m_local{};
    std::vector<pybind11::ssize_t> m_heap;
    int m_dimension = 0;
};

}  // namespace pyarray_detail

template <class T>
class __attribute__((visibility("hidden"))) pyarray {
    static_assert(pyarray_detail::is_element_type<T>::value,
                  "xt::pyarray holds double, float, signed char, unsigned char, int or long long");

public:
    using value_type = T;
    using size_type = std::size_t;
    using shape_type = std::vector<std::size_t>;
    using ndarray_type = pybind11::array_t<T, pyarray_detail::ndarray_flags>;

    // An empty one-dimensional array, shape {0}.
    pyarray() : pyarray(shape_type{0}) {}

    // A new C-contiguous array of the given shape; its elements are zero.
    explicit pyarray(const shape_type& shape) : m_array(new_array(shape)) {
        std::memset(m_array.mutable_data(), 0, static_cast<size_type>(m_array.size()) * sizeof(T));
    }
    pyarray(std::initializer_list<size_type> shape) : pyarray(shape_type(shape)) {}

    // A new C-contiguous array of the given shape (any sequence of extents)
    // holding a copy of the elements at `elements`, as many as the shape
    // holds, in row-major order; `elements` may be null only when the shape
    // holds none. One NumPy allocation and one copy.
    template <class Shape>
    static pyarray from_elements(const T* elements, const Shape& shape) {
        pyarray result(pyarray_detail::null_tag{});
        result.m_array = new_array(shape);
        const auto count = static_cast<size_type>(result.m_array.size());
        if (count != 0) {
            if (elements == nullptr) {
                throw std::invalid_argument("xt::pyarray: no elements to copy");
            }
            std::memcpy(result.m_array.mutable_data(), elements, count * sizeof(T));
        }
        return result;
    }
    static pyarray from_elements(const T* elements, std::initializer_list<size_type> shape) {
        return from_elements<std::initializer_list<size_type>>(elements, shape);
    }

    // A new C-contiguous array of the expression's shape holding its elements
    // in row-major order (one pass over the expression, no intermediate copy).
    template <class E>
    pyarray(const xexpression<E>& expression)  // NOLINT(google-explicit-constructor)
        : m_array(no_array()) {
        const E& e = expression.derived_cast();
        shape_type shape(e.shape().cbegin(), e.shape().cend());
        m_array = new_array(shape);
        auto target = xt::adapt(m_array.mutable_data(), static_cast<size_type>(m_array.size()),
                                xt::no_ownership(), shape);
        xt::noalias(target) = e;
    }

    // Takes a NumPy array. An aligned array of the element dtype is used as is
    // (it is shared, not copied); any other array is converted to a new one.
    explicit pyarray(const pybind11::array& array) : m_array(converted(array)) {
        if (!m_array) {
            throw std::invalid_argument("xt::pyarray: the array cannot be converted to the element type");
        }
    }

    // Copies are deep: the copy is a new C-contiguous array with the same
    // shape and elements, sharing nothing with the source.
    pyarray(const pyarray& other) : m_array(new_array(other.shape())) { other.copy_to(m_array.mutable_data()); }

    pyarray(pyarray&& other) noexcept = default;

    pyarray& operator=(const pyarray& other) {
        if (this != &other) {
            pyarray copy(other);
            m_array = std::move(copy.m_array);
        }
        return *this;
    }

    pyarray& operator=(pyarray&& other) noexcept = default;

    ~pyarray() = default;

    // The extents, one per dimension ({} for a 0-d array).
    shape_type shape() const {
        const ndarray_type& a = checked();
        return shape_type(a.shape(), a.shape() + a.ndim());
    }

    size_type dimension() const { return static_cast<size_type>(checked().ndim()); }

    size_type size() const { return static_cast<size_type>(checked().size()); }

    // Element at a logical row-major index, one index per dimension. A wrong
    // number of indices or an index out of range throws std::out_of_range.
    template <class... Idx>
    const T& operator()(Idx... idx) const {
        const std::array<std::size_t, sizeof...(Idx)> index{{static_cast<std::size_t>(idx)...}};
        return *element(index.data(), index.size());
    }

    // Mutable access; throws std::logic_error when NumPy marks the array read-only.
    template <class... Idx>
    T& operator()(Idx... idx) {
        if (!checked().writeable()) {
            throw std::logic_error("xt::pyarray: the array is read-only");
        }
        const std::array<std::size_t, sizeof...(Idx)> index{{static_cast<std::size_t>(idx)...}};
        return const_cast<T&>(*element(index.data(), index.size()));
    }

    // Writes all size() elements to out in logical row-major order: one
    // memcpy when the array is C-contiguous, else gathered through its
    // strides (a row at a time where the rows are contiguous). `out` may also
    // point to elements of another type of T's width (std::int64_t where T
    // is long long): they are written bytewise. Allocates nothing.
    template <class U, std::enable_if_t<sizeof(U) == sizeof(T) && std::is_trivially_copyable_v<U>, int> = 0>
    void copy_to(U* out) const {
        copy_to(out, size());
    }

    // Writes the first `count` elements in logical row-major order, as
    // copy_to(out) writes all of them; more than size() is std::out_of_range
    // and writes nothing.
    template <class U, std::enable_if_t<sizeof(U) == sizeof(T) && std::is_trivially_copyable_v<U>, int> = 0>
    void copy_to(U* out, size_type count) const {
        const ndarray_type& a = checked();
        if (count > static_cast<size_type>(a.size())) {
            throw std::out_of_range("xt::pyarray: " + std::to_string(count) + " of " + std::to_string(a.size()) +
                                    " elements");
        }
        if (count == 0) {
            return;
        }
        char* target = reinterpret_cast<char*>(out);
        const char* base = reinterpret_cast<const char*>(a.data());
        if ((a.flags() & ulvo23_xtensor::pybind11_internals::npy_api::NPY_ARRAY_C_CONTIGUOUS_) != 0) {
            std::memcpy(target, base, count * sizeof(T));
            return;
        }
        // Strided gather. A non-contiguous array has at least one dimension,
        // and every extent is positive since count > 0. Offsets are kept as
        // integers so that no pointer ever leaves the buffer.
        const auto nd = static_cast<std::size_t>(a.ndim());
        if (nd > max_dimensions) {
            throw std::length_error("xt::pyarray: too many dimensions");
        }
        const pybind11::ssize_t* extents = a.shape();
        const pybind11::ssize_t* strides = a.strides();
        const pybind11::ssize_t inner_extent = extents[nd - 1];
        const pybind11::ssize_t inner_stride = strides[nd - 1];
        std::array<pybind11::ssize_t, max_dimensions> index{};
        pybind11::ssize_t row = 0;
        for (size_type done = 0; done < count; done += static_cast<size_type>(inner_extent)) {
            // Every row is whole but perhaps the last.
            const auto row_elements = std::min(static_cast<size_type>(inner_extent), count - done);
            if (inner_stride == static_cast<pybind11::ssize_t>(sizeof(T))) {
                std::memcpy(target, base + row, row_elements * sizeof(T));
                target += row_elements * sizeof(T);
            } else {
                pybind11::ssize_t offset = row;
                for (size_type k = 0; k < row_elements; ++k, offset += inner_stride) {
                    std::memcpy(target, base + offset, sizeof(T));
                    target += sizeof(T);
                }
            }
            for (std::size_t d = nd - 1; d-- > 0;) {
                if (++index[d] < extents[d]) {
                    row += strides[d];
                    break;
                }
                row -= (extents[d] - 1) * strides[d];
                index[d] = 0;
            }
        }
    }

    // The NumPy array itself.
    const ndarray_type& ndarray() const { return checked(); }

private:
    template <typename U, typename SFINAE>
    friend class pybind11::detail::type_caster;

    // NumPy's limit on the number of dimensions (NPY_MAXDIMS: 32 before
    // NumPy 2, 64 since).
    static constexpr std::size_t max_dimensions = 64;

    // Holds no array until the caster sets one (and allocates nothing).
    explicit pyarray(pyarray_detail::null_tag) : m_array(no_array()) {}

    static ndarray_type no_array() { return pybind11::reinterpret_steal<ndarray_type>(pybind11::handle()); }

    static ndarray_type converted(const pybind11::array& array) {
        pyarray_detail::require_interpreter();
        return ndarray_type::ensure(array);
    }

    // A new C-contiguous array of the given shape, elements uninitialised:
    // one call into NumPy, with the extents on the stack.
    template <class Shape>
    static ndarray_type new_array(const Shape& shape) {
        pyarray_detail::require_interpreter();
        const pyarray_detail::extents extents(shape);
        auto& api = ulvo23_xtensor::pybind11_internals::npy_api::get();
        // NumPy takes over the reference to the descriptor, even on failure.
        PyObject* array = api.PyArray_NewFromDescr_(api.PyArray_Type_, pybind11::dtype::of<T>().release().ptr(),
                                                    extents.dimension(), extents.data(), nullptr, nullptr, 0,
                                                    nullptr);
        if (array == nullptr) {
            throw pybind11::error_already_set();
        }
        return pybind11::reinterpret_steal<ndarray_type>(array);
    }

    // A moved-from pyarray holds no array; using it is a logic error.
    const ndarray_type& checked() const {
        if (!m_array) {
            throw std::logic_error("xt::pyarray: the array has been moved from");
        }
        return m_array;
    }

    const T* element(const std::size_t* index, std::size_t count) const {
        const ndarray_type& a = checked();
        if (count != static_cast<std::size_t>(a.ndim())) {
            throw std::out_of_range("xt::pyarray: wrong number of indices");
        }
        pybind11::ssize_t offset = 0;
        for (std::size_t d = 0; d < count; ++d) {
            if (index[d] >= static_cast<std::size_t>(a.shape()[d])) {
                throw std::out_of_range("xt::pyarray: index out of range");
            }
            offset += static_cast<pybind11::ssize_t>(index[d]) * a.strides()[d];
        }
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(a.data()) + offset);
    }

    ndarray_type m_array;
};

}  // namespace xt

namespace pybind11 {
namespace detail {

// Python -> xt::pyarray<T>: any array-like object, converted with forced
// casting to T's dtype, any number of dimensions. In the no-convert pass only
// an ndarray that already has the dtype (and is aligned) is taken. str, bytes,
// bytearray and None are refused, and so is anything NumPy cannot convert; a
// refusal leaves no Python error set, so pybind11 reports a TypeError.
//
// xt::pyarray<T> -> Python: the NumPy array itself.
template <class T>
class type_caster<xt::pyarray<T>> {
public:
    using array_type = xt::pyarray<T>;
    using ndarray_type = typename array_type::ndarray_type;
    using npy_api = ulvo23_xtensor::pybind11_internals::npy_api;
    using PyArray_Proxy = ulvo23_xtensor::pybind11_internals::PyArray_Proxy;

    static constexpr auto name = handle_type_name<array_t<T, array::forcecast>>::name;

    bool load(handle src, bool convert) {
        if (!src) {
            return false;
        }
        if (convert) {
            PyObject* p = src.ptr();
            if (src.is_none() || PyUnicode_Check(p) || PyBytes_Check(p) || PyByteArray_Check(p)) {
                return false;
            }
        } else if (!ndarray_type::check_(src) ||
                   (ulvo23_xtensor::pybind11_internals::array_proxy(src.ptr())->flags &
                    npy_api::NPY_ARRAY_ALIGNED_) == 0) {
            return false;
        }
        if (usable_as_is(src)) {
            m_value.m_array = reinterpret_borrow<ndarray_type>(src);
            return true;
        }
        ndarray_type converted = ndarray_type::ensure(src);  // clears NumPy's error on failure
        if (!converted) {
            return false;
        }
        m_value.m_array = std::move(converted);
        return true;
    }

    static handle cast(const array_type& src, return_value_policy /*policy*/, handle /*parent*/) {
        return src.ndarray().inc_ref();
    }

    static handle cast(const array_type* src, return_value_policy policy, handle parent) {
        if (src == nullptr) {
            return none().release();
        }
        return cast(*src, policy, parent);
    }

    operator array_type*() { return &m_value; }
    operator array_type&() { return m_value; }
    operator array_type&&() && { return std::move(m_value); }

    template <typename U>
    using cast_op_type = movable_cast_op_type<U>;

private:
    // An aligned ndarray (not of a subclass) whose dtype is the element dtype
    // in native byte order: what the conversion would hand back unchanged,
    // recognised without asking NumPy to convert.
    static bool usable_as_is(handle src) {
        const auto& api = npy_api::get();
        if (Py_TYPE(src.ptr()) != api.PyArray_Type_) {
            return false;
        }
        const PyArray_Proxy* proxy = ulvo23_xtensor::pybind11_internals::array_proxy(src.ptr());
        if ((proxy->flags & npy_api::NPY_ARRAY_ALIGNED_) == 0) {
            return false;
        }
        const dtype element = dtype::of<T>();
        return proxy->descr == element.ptr() || api.PyArray_EquivTypes_(proxy->descr, element.ptr());
    }

    array_type m_value{xt::pyarray_detail::null_tag{}};
};

}  // namespace detail
}  // namespace pybind11
