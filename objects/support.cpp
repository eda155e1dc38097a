#include "ulvo23_xtensor/support.hpp"

namespace ulvo23_xtensor::detail {

void throw_null_record(const char* class_name)
{
    throw std::runtime_error(std::string(class_name) + " is holding a null pointer to ULVO-C data!");
}

std::string shape_text(const std::vector<std::size_t>& shape)
{
    std::string text = "{";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
    }
    return text + "}";
}

void throw_shape(const char* class_name, const char* field_name, std::initializer_list<std::size_t> shape,
                 const pybind11::ssize_t* given, std::size_t given_dimensions)
{
    std::vector<std::size_t> given_shape(given_dimensions);
    for (std::size_t d = 0; d < given_dimensions; ++d) {
        given_shape[d] = static_cast<std::size_t>(given[d]);
    }
    throw std::invalid_argument(std::string(class_name) + "." + field_name + " takes an array of shape " +
                                shape_text(shape) + ", not " + shape_text(given_shape));
}

void throw_shared_length(const char* class_name, const char* field_name, const char* count_name,
                         std::size_t count, const std::string& expected, std::size_t given)
{
    throw std::invalid_argument(std::string(class_name) + "." + field_name + " takes " + expected + " (" +
                                count_name + " = " + std::to_string(count) + ") or none, not " +
                                std::to_string(given));
}

std::string string_value(const char* stored, const char* class_name, const char* field_name)
{
    if (stored == nullptr) {
        throw std::logic_error(std::string(class_name) + "." + field_name + " holds no string");
    }
    return std::string(stored);
}

void replace_string(char*& stored, const std::string& value)
{
    char* replacement = ulvo23_duplicate_string(value.c_str());
    if (replacement == nullptr) {
        throw std::bad_alloc();
    }
    std::free(stored);
    stored = replacement;
}

}  // namespace ulvo23_xtensor::detail
