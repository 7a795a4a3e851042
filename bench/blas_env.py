"""The environment numpy's BLAS reads when numpy is imported: thread count and kernel choice."""
import os
import sys

THREAD_LIMITS = {"OPENBLAS_NUM_THREADS": "1", "OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}
# Some machines pin OpenBLAS to an older kernel with these; a current numpy then runs
# slower than it would on its own, which would flatter tavrel.
KERNEL_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")


def default_threads_env():
    """This environment without thread limits or kernel overrides: BLAS picks both itself."""
    dropped = set(THREAD_LIMITS) | set(KERNEL_OVERRIDES)
    return {key: value for key, value in os.environ.items() if key not in dropped}


def single_thread_env():
    return {**default_threads_env(), **THREAD_LIMITS}


def restart_single_threaded():
    """Re-executes the running script under single_thread_env() unless it already runs in it.

    Must run before numpy is imported: BLAS reads these variables only when it loads.
    """
    assert "numpy" not in sys.modules, "restart_single_threaded() must run before numpy is imported"
    env = single_thread_env()
    if env != dict(os.environ):
        os.execve(sys.executable, sys.orig_argv, env)
