import os

import pytest
from hypothesis import HealthCheck, settings

# Hypothesis profiles, chosen with TAVREL_HYPOTHESIS_PROFILE:
#   default  quick enough for every `make test`
#   short    fewer sequences, for the much slower sanitized build (make sanitize)
#   long     many more and longer call sequences, run on demand
settings.register_profile(
    "default", max_examples=200, stateful_step_count=50, deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)
settings.register_profile("short", settings.get_profile("default"), max_examples=50)
settings.register_profile("long", settings.get_profile("default"), max_examples=2000, stateful_step_count=60)
settings.load_profile(os.environ.get("TAVREL_HYPOTHESIS_PROFILE", "default"))


def running_under_address_sanitizer():
    with open("/proc/self/maps") as maps:
        return "libasan" in maps.read()


@pytest.fixture
def plain_allocator():
    """Skips a test that measures or exhausts memory when AddressSanitizer owns the allocator."""
    if running_under_address_sanitizer():
        pytest.skip("AddressSanitizer aborts on an impossible allocation and keeps freed memory in quarantine")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.fixture
def resident_memory():
    """A function returning this process's resident memory in bytes."""
    return resident_bytes
