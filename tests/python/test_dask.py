"""The functions as the blocks of a Dask array: in threads, and in worker
processes of a local cluster that each load the module themselves."""

import os
import signal
import subprocess
import sys

import dask.array
import distributed  # noqa: F401  (the cluster's, in the child process)
import numpy
import pytest

import ravodude
from support import MIX

STATES = 10 ** 6
CHUNK = 125_000
TEMPERATURE_FUNCTIONS = [ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                         ravodude.loading]


def temperatures():
    return numpy.random.default_rng(3).uniform(1.0, 700.0, STATES)


def dask_result(function, t_blocks):
    """The function mapped over the blocks of t, as the packages' README shows it."""
    if function is ravodude.loading:
        return t_blocks.map_blocks(function, x=MIX, new_axis=1, chunks=t_blocks.chunks + ((3,),),
                                   dtype=numpy.float64)
    return t_blocks.map_blocks(function, x=MIX, dtype=numpy.float64)


@pytest.mark.parametrize("function", TEMPERATURE_FUNCTIONS, ids=lambda f: f.__name__)
def test_blocks_in_threads_give_the_bits_of_the_direct_call(function):
    t = temperatures()
    result = dask_result(function, dask.array.from_array(t, chunks=CHUNK))
    assert result.compute(scheduler="threads").tobytes() == function(t, MIX).tobytes()


# Run in a session of its own, so that the whole process group, the cluster's
# scheduler and workers included, can be ended if it does not end by itself.
CLUSTER_SCRIPT = """
import os, sys
import numpy
import dask.array
from distributed import Client, LocalCluster
import ravodude
import test_dask

def worker_state():
    return os.getpid(), ravodude._module._current is not None and ravodude.module_file()

if __name__ == "__main__":
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        # Nothing but the loopback interface.
        addresses = [cluster.scheduler_address, *client.scheduler_info()["workers"]]
        assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses
        assert not any(loaded for _, loaded in client.run(worker_state).values())
        t = dask.array.from_array(test_dask.temperatures(), chunks=test_dask.CHUNK)
        results = {f.__name__: test_dask.dask_result(f, t).compute()
                   for f in test_dask.TEMPERATURE_FUNCTIONS}
        workers = client.run(worker_state)
    numpy.savez(sys.argv[1], **results)
    pids = {pid for pid, _ in workers.values()}
    assert len(pids) == 2 and os.getpid() not in pids, workers
    assert {loaded for _, loaded in workers.values()} == {ravodude.module_file()}, workers
    print("cluster done")
"""


def test_a_cluster_of_two_worker_processes_gives_the_bits_of_the_direct_call(tmp_path):
    script = tmp_path / "cluster.py"
    script.write_text(CLUSTER_SCRIPT)
    out = tmp_path / "results.npz"
    env = dict(os.environ)
    # This folder, for test_dask, before the package's place if it has one.
    paths = [os.path.dirname(os.path.abspath(__file__)), env.get("PYTHONPATH")]
    env["PYTHONPATH"] = os.pathsep.join(path for path in paths if path)
    child = subprocess.Popen([sys.executable, str(script), str(out)], cwd=tmp_path, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        stdout, stderr = child.communicate(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        pytest.fail("the cluster did not finish within 240 s")
    assert child.returncode == 0 and stdout == b"cluster done\n", stderr.decode()
    t = temperatures()
    with numpy.load(out) as results:
        for function in TEMPERATURE_FUNCTIONS:
            assert results[function.__name__].tobytes() == function(t, MIX).tobytes()
