"""The trained agent of this package, exported from Qorv: its policy runs in onnxruntime alone.

    from mypackage.policy import make_policy
    policy = make_policy()
    action = policy(observation)

policy.onnx beside this module holds the deterministic action of the trained model, with the
observation statistics of a normalised model and the action bounds inside; its metadata names
the scene and what each value of the observation and the action is.
"""

import json
import os

import numpy as np

POLICY_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "policy.onnx")


class Policy:
    """Maps an observation to the action the environment takes: one observation to one action,
    or a batch (first axis) to a batch."""

    def __init__(self, path=POLICY_FILE, threads=1):
        import onnxruntime
        options = onnxruntime.SessionOptions()
        # One thread answers a single observation fastest and leaves the cores to the caller.
        options.intra_op_num_threads = threads
        options.inter_op_num_threads = 1
        self.session = onnxruntime.InferenceSession(path, options,
                                                    providers=["CPUExecutionProvider"])
        meta = self.session.get_modelmeta().custom_metadata_map
        self.metadata = meta
        self.observation_shape = tuple(json.loads(meta["qorv.observation_shape"]))
        self.observation_dtype = np.dtype(meta["qorv.observation_dtype"])
        self.observation_names = [v["name"] for v in json.loads(meta["qorv.observation"])]
        self.action_names = [v["name"] for v in json.loads(meta["qorv.action"])]
        self._input = self.session.get_inputs()[0].name

    def __call__(self, observation):
        batch = np.asarray(observation, dtype=self.observation_dtype)
        single = batch.shape == self.observation_shape
        if single:
            batch = batch.reshape((1,) + self.observation_shape)
        elif batch.shape[1:] != self.observation_shape:
            raise ValueError("an observation of shape %s (or a batch of them) is expected, not %s"
                             % (self.observation_shape, batch.shape))
        actions = self.session.run(None, {self._input: batch})[0]
        return actions[0] if single else actions


def make_policy(path=POLICY_FILE, threads=1):
    """The trained policy as a callable: obs -> action."""
    return Policy(path, threads)
