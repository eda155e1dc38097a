// Guards of a registered class against Python calls that would reach its
// native object through the wrong type.
//
// pybind11 ends the process when a class's __init__ is called on an object
// whose native part is of another class (TypeHeader.__init__ on a message
// object, also through super().__init__ in a Python subclass), and ignores an
// __init__ called again on an object that is already built. Assigning
// __class__ between two bound classes would make the object's native part be
// read as another class. After guard_instances(cls):
//  - cls.__init__ raises TypeError on an object that has no native part of
//    cls, or whose native part is already built, and changes nothing; on
//    any other call it is cls's own __init__;
//  - assigning or deleting __class__ on an instance of cls (or of a Python
//    subclass) raises TypeError.
// Call it once per class, after its __init__ is defined.
#ifndef ULVO23_XTENSOR_BINDINGS_CLASS_GUARDS_HPP
#define ULVO23_XTENSOR_BINDINGS_CLASS_GUARDS_HPP

#include <pybind11/pybind11.h>

namespace ulvo23_xtensor::bindings {

void guard_instances(pybind11::handle cls);

}  // namespace ulvo23_xtensor::bindings

#endif  // ULVO23_XTENSOR_BINDINGS_CLASS_GUARDS_HPP
