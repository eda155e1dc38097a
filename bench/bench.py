"""Side-by-side timings of the module's crossings against NumPy references.

Every case is timed in the same process as its reference, in rounds: each
round runs every case and every reference once, in a fresh random order, so
that a noisy machine hits all of them alike. Per case it prints the median
time per call over the rounds and the median over the rounds of the ratio
case / reference (both measured in the same round).

    PYTHONPATH=build/release/python python3 bench/bench.py    # a build directory
    python3 bench/bench.py                                     # the installed module
"""

from __future__ import annotations

import argparse
import os
import platform
import random
import statistics
import sys
import timeit

import numpy as np

import ulvo23_xtensor as ulvo

MiB = 1 << 20
MT = ulvo.UlvoMessageType
IMU_TYPE = ulvo.UlvoMeasurementImuImuType.ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED
RESERVED = ulvo.UlvoTypeIntegrityIntegrityMethod["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]


def namespace() -> dict:
    """The objects the timed statements use, all built beforehand."""
    ns: dict = {"np": np, "ulvo": ulvo, "IMU_TYPE": IMU_TYPE}
    ns["header"] = ulvo.TypeHeader(MT.ULVO_MEASUREMENT_IMU, 1, 2, 3, 4)
    ns["stamp"] = ulvo.TypeTimestamp(1_500_000_000)
    ns["accel"] = np.array([0.1, -0.2, 9.81])
    ns["gyro"] = np.array([0.0, 0.0, 0.01])
    ns["integrity"] = [ulvo.TypeIntegrity(RESERVED, 0.5)]
    ns["x"], ns["y"], ns["z"] = 0.1, -0.2, 9.81
    ns["imu"] = ulvo.MeasurementImu(ns["header"], ns["stamp"], IMU_TYPE, ns["accel"], ns["gyro"], ns["integrity"])

    image_type = ulvo.UlvoMeasurementImageImageType.ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_RAW_GRAY8
    camera = ulvo.UlvoMeasurementImageCameraModel.ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_PINHOLE_PLUMB_BOB
    image_header = ulvo.TypeHeader(MT.ULVO_MEASUREMENT_IMAGE, 1, 2, 3, 4)
    for label, size in (("1", MiB), ("16", 16 * MiB)):
        data = np.random.default_rng(size).integers(0, 256, size, dtype=np.uint8)
        args = (image_header, ns["stamp"], 1024, size // 1024, False, image_type, data, camera,
                np.array([0.1, 0.2, 0.3]), [])
        ns[f"data_{label}"] = data
        ns[f"image_args_{label}"] = args
        ns[f"image_{label}"] = ulvo.MeasurementImage(*args)

    reference_frame = ulvo.UlvoMeasurementPositionAttitudeReferenceFrame.ULVO_MEASUREMENT_POSITION_ATTITUDE_REFERENCE_FRAME_ECI
    error_model = next(iter(ulvo.UlvoMeasurementPositionAttitudeErrorModel))
    ns["cov"] = np.arange(36, dtype=np.float64).reshape(6, 6)
    ns["pose"] = ulvo.MeasurementPositionAttitude(
        ulvo.TypeHeader(MT.ULVO_MEASUREMENT_POSITION_ATTITUDE, 1, 2, 3, 4), ns["stamp"], reference_frame,
        1.0, 2.0, 3.0, np.array([1.0, 0.0, 0.0, 0.0]), ns["cov"], error_model, np.array([]), ns["integrity"])
    return ns


# (case, statement, reference, reference statement); references shared by
# several cases are timed once per round.
CASES = [
    ("MeasurementImage(...) 1 MiB", "ulvo.MeasurementImage(*image_args_1)",
     "numpy.copy 1 MiB", "np.copy(data_1)"),
    ("MeasurementImage(...) 16 MiB", "ulvo.MeasurementImage(*image_args_16)",
     "numpy.copy 16 MiB", "np.copy(data_16)"),
    ("get_image_data() 1 MiB", "image_1.get_image_data()",
     "numpy.copy 1 MiB", "np.copy(data_1)"),
    ("get_image_data() 16 MiB", "image_16.get_image_data()",
     "numpy.copy 16 MiB", "np.copy(data_16)"),
    ("get_meas_accel()", "imu.get_meas_accel()",
     "numpy.array([x, y, z])", "np.array([x, y, z])"),
    ("set_imu_type(member)", "imu.set_imu_type(IMU_TYPE)",
     "member.value", "IMU_TYPE.value"),
    ("get_imu_type()", "imu.get_imu_type()",
     "member.value", "IMU_TYPE.value"),
    ("MeasurementImu(pre-built args)", "ulvo.MeasurementImu(header, stamp, IMU_TYPE, accel, gyro, integrity)",
     "numpy.array([x, y, z])", "np.array([x, y, z])"),
    ("get_covariance() 6x6", "pose.get_covariance()",
     "numpy.copy 6x6", "np.copy(cov)"),
    ("set_covariance(6x6)", "pose.set_covariance(cov)",
     "numpy.copy 6x6", "np.copy(cov)"),
]


def calibrate(timer: timeit.Timer, target: float) -> int:
    """Loop count for which one timing takes about `target` seconds."""
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= target / 10 or number >= 1 << 24:
            return max(1, int(number * target / max(elapsed, 1e-9)))
        number *= 10


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=15, help="rounds of all cases (default 15)")
    parser.add_argument("--batch", type=float, default=0.02,
                        help="seconds per timing of one case in one round (default 0.02)")
    parser.add_argument("--seed", type=int, default=None, help="seed of the shuffling")
    args = parser.parse_args()

    ns = namespace()
    statements = {}
    for case, statement, reference, reference_statement in CASES:
        statements[case] = statement
        statements[reference] = reference_statement
    timers = {name: timeit.Timer(stmt, globals=ns) for name, stmt in statements.items()}
    for timer in timers.values():
        timer.timeit(3)  # warm up: first calls, page faults of the first buffers
    numbers = {name: calibrate(timer, args.batch) for name, timer in timers.items()}

    rng = random.Random(args.seed)
    times: dict[str, list[float]] = {name: [] for name in timers}
    ratios: dict[str, list[float]] = {case: [] for case, *_ in CASES}
    for _ in range(args.rounds):
        order = list(timers)
        rng.shuffle(order)
        per_call = {}
        for name in order:
            # One call first, so that what the previous case left behind (a
            # heap to grow again, say) is not charged to this one.
            timers[name].timeit(1)
            per_call[name] = timers[name].timeit(numbers[name]) / numbers[name]
            times[name].append(per_call[name])
        for case, _, reference, _ in CASES:
            ratios[case].append(per_call[case] / per_call[reference])

    print(f"ulvo23_xtensor {os.path.dirname(os.path.abspath(ulvo.__file__))}")
    print(f"Python {platform.python_version()}, NumPy {np.__version__}, {os.cpu_count()} CPUs, "
          f"{args.rounds} rounds, medians")
    print()
    width = max(len(name) for name in timers)
    print(f"{'case':<{width}}  {'per call':>10}   {'reference':<{width}}  {'per call':>10}  {'ratio':>6}")
    for case, _, reference, _ in CASES:
        print(f"{case:<{width}}  {format_time(statistics.median(times[case])):>10}   "
              f"{reference:<{width}}  {format_time(statistics.median(times[reference])):>10}  "
              f"{statistics.median(ratios[case]):>5.2f}x")


def format_time(seconds: float) -> str:
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} us"
    return f"{seconds * 1e9:.0f} ns"


if __name__ == "__main__":
    sys.exit(main())
