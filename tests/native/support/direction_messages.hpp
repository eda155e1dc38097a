// A direction-to-points measurement whose list elements own storage of their
// own (each direction its point's covariance, its parameters and its
// integrity list), built as a record.
#ifndef ULVO23_TESTS_DIRECTION_MESSAGES_HPP
#define ULVO23_TESTS_DIRECTION_MESSAGES_HPP

#include <cstdint>
#include <vector>

#include "ulvo23/ulvo23.h"

namespace ulvo23_tests {

// `count` directions to the point with id 17 (covariance {1, 0, 0, 1}), each
// with error-model parameter 0.5 and one integrity entry of value 3.5; the
// message's time of validity is `elapsed_nsec`. Released with _free.
inline Ulvo23MeasurementDirection2DToPoints* directions_message(std::uint16_t count, std::int64_t elapsed_nsec)
{
    const double point_covariance[4] = {1, 0, 0, 1};
    const double params[1] = {0.5};
    const Ulvo23TypeIntegrity integrity[1] = {{ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 3.5}};
    Ulvo23TypeRemotePoint* point = ulvo23_type_remote_point_new(
        1, 17, ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_GEODETIC, 1, 2, 3, 2, point_covariance);
    Ulvo23TypeDirection2DToPoint* direction = ulvo23_type_direction_2d_to_point_new(
        point, ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_NE_TO, 0.5, 0.01, false, nullptr,
        ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE, 1, params, 1, integrity);
    // _new deep-copies every element: shallow copies of one direction will do.
    const std::vector<Ulvo23TypeDirection2DToPoint> directions(count, *direction);
    const Ulvo23TypeHeader header{ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS, 0, 0, 0, 0};
    const Ulvo23TypeTimestamp time{elapsed_nsec};
    Ulvo23MeasurementDirection2DToPoints* message =
        ulvo23_measurement_direction_2d_to_points_new(&header, &time, count, directions.data());
    ulvo23_type_direction_2d_to_point_free(direction);
    ulvo23_type_remote_point_free(point);
    return message;
}

}  // namespace ulvo23_tests

#endif  // ULVO23_TESTS_DIRECTION_MESSAGES_HPP
