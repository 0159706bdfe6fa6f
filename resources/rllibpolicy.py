# Loads an RLlib PPO checkpoint folder (as "qorv train --engine rllib" saves it) as the policy that
# acts in the scene's environment: the module's action passed through the checkpoint's own action
# connectors, as an environment runner passes it; and tells which stable-baselines3 algorithm
# saved a model. The player and the policy export share it; it comes before either in the program
# Qorv composes, so its names carry the _qorv_ prefix.
import json as _qorv_json
import os as _qorv_os
import types as _qorv_types

import numpy as _qorv_np

# The pieces of a checkpoint's connector pipelines that are reproduced here: the observation
# reaches the module as it is, and the module's action is rescaled or clipped to the bounds.
_QORV_RLLIB_OBSERVATION_PIECES = {
    "AddObservationsFromEpisodesToBatch", "AddTimeDimToBatchAndZeroPad",
    "AddStatesFromEpisodesToBatch", "BatchIndividualItems", "NumpyToTensor"}
_QORV_RLLIB_ACTION_PIECES = {
    "GetActions", "TensorToNumpy", "UnBatchToIndividualItems", "RemoveSingleTsTimeRankFromBatch",
    "NormalizeAndClipActions", "ListifyDataForVectorEnv"}


class _QorvCheckpointError(Exception):
    """The checkpoint cannot be used; the message says why."""


def _qorv_sb3_algorithm_of(path, use):
    """PPO or SAC, read from what the model's archive holds: SAC's own policy classes, PPO's
    clipping range. use ("play", "export") words the refusal of other models."""
    import zipfile
    from stable_baselines3 import PPO, SAC
    try:
        with zipfile.ZipFile(path) as archive:
            data = _qorv_json.loads(archive.read("data"))
        module = data["policy_class"]["__module__"]
    except (OSError, KeyError, ValueError, TypeError, zipfile.BadZipFile) as error:
        raise _QorvCheckpointError("%s is not a saved stable-baselines3 model: %s" % (path, error))
    if ".sac." in module:
        return SAC
    if "clip_range" in data:
        return PPO
    raise _QorvCheckpointError("%s holds a model Qorv does not %s (PPO and SAC only)" % (path, use))


def _qorv_is_rllib_checkpoint(path):
    return _qorv_os.path.isfile(_qorv_os.path.join(path, "rllib_checkpoint.json"))


def _qorv_load_rllib(path, env_action_space):
    """The checkpoint's policy: its spaces, act(observations, deterministic) for one observation
    or a batch, and module() building the torch module of the deterministic action."""
    try:
        import torch
        from ray.rllib.connectors.connector_pipeline_v2 import ConnectorPipelineV2
        from ray.rllib.core.rl_module.rl_module import RLModule
        from ray.rllib.utils.spaces.space_utils import clip_action, unsquash_action
    except ImportError as error:
        raise _QorvCheckpointError("an RLlib checkpoint needs an interpreter with Ray's RLlib "
                                   "(%s)" % error)
    path = _qorv_os.path.abspath(path)
    runner = _qorv_os.path.join(path, "env_runner")
    try:
        module = RLModule.from_checkpoint(_qorv_os.path.join(
            path, "learner_group", "learner", "rl_module", "default_policy"))
        observation_pieces = ConnectorPipelineV2.from_checkpoint(
            _qorv_os.path.join(runner, "env_to_module_connector")).connectors
        action_pieces = ConnectorPipelineV2.from_checkpoint(
            _qorv_os.path.join(runner, "module_to_env_connector")).connectors
    except Exception as error:
        raise _QorvCheckpointError("%s is not an RLlib checkpoint Qorv reads: %s" % (path, error))
    others = sorted(({type(piece).__name__ for piece in observation_pieces}
                     - _QORV_RLLIB_OBSERVATION_PIECES)
                    | ({type(piece).__name__ for piece in action_pieces}
                       - _QORV_RLLIB_ACTION_PIECES))
    if others:
        raise _QorvCheckpointError("the checkpoint's connectors include %s, which Qorv does not "
                                   "reproduce" % ", ".join(others))
    rescale = [piece for piece in action_pieces
               if type(piece).__name__ == "NormalizeAndClipActions"]
    normalize = bool(rescale and rescale[0].normalize_actions)
    clip = bool(rescale and rescale[0].clip_actions)
    distribution = module.get_inference_action_dist_cls()
    if distribution.__name__ != "TorchDiagGaussian":
        raise _QorvCheckpointError("the module's action distribution (%s) is not supported"
                                   % distribution.__name__)
    module.eval()
    space = env_action_space
    observation_rank = len(module.observation_space.shape)

    def to_env(action):
        if normalize:
            return unsquash_action(action, space)
        return clip_action(action, space) if clip else action

    def act(observations, deterministic):
        single = _qorv_np.ndim(observations) == observation_rank
        batch = _qorv_np.asarray(observations, dtype=_qorv_np.float32)
        if single:
            batch = batch[None]
        with torch.no_grad():
            inputs = module.forward_inference({"obs": torch.as_tensor(batch)})
            chosen = distribution.from_logits(inputs["action_dist_inputs"])
            if deterministic:
                chosen = chosen.to_deterministic()
            actions = chosen.sample().numpy()
        actions = _qorv_np.stack([to_env(action) for action in actions])
        return actions[0] if single else actions

    def deterministic_module():
        low = torch.as_tensor(space.low, dtype=torch.float32)
        high = torch.as_tensor(space.high, dtype=torch.float32)
        size = int(_qorv_np.prod(space.shape))

        class Action(torch.nn.Module):
            def __init__(self):
                super().__init__()
                self.module = module
                self.register_buffer("low", low)
                self.register_buffer("high", high)

            def forward(self, observation):
                inputs = self.module.forward_inference({"obs": observation.to(torch.float32)})
                # A diagonal Gaussian's inputs are its means, then its log deviations.
                action = inputs["action_dist_inputs"][:, :size]
                if normalize:
                    action = self.low + (action + 1.0) * (self.high - self.low) / 2.0
                if normalize or clip:
                    action = torch.maximum(torch.minimum(action, self.high), self.low)
                return action

        return Action().eval()

    return _qorv_types.SimpleNamespace(
        algorithm="RLlib PPO", observation_space=module.observation_space,
        action_space=module.action_space, act=act, module=deterministic_module)
