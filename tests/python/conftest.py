import os

from hypothesis import HealthCheck, settings

# Hypothesis profiles, chosen with TAVREL_HYPOTHESIS_PROFILE:
#   default  quick enough for every `make test`
#   long     many more and longer call sequences, run on demand
settings.register_profile(
    "default", max_examples=200, stateful_step_count=50, deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)
settings.register_profile("long", settings.get_profile("default"), max_examples=2000, stateful_step_count=60)
settings.load_profile(os.environ.get("TAVREL_HYPOTHESIS_PROFILE", "default"))

