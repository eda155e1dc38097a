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
