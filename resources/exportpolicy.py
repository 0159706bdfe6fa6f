# Writes the deterministic action of a saved stable-baselines3 model (PPO or SAC, MLP policy) or
# of an RLlib PPO checkpoint folder as an ONNX graph that maps a raw observation of the scene to
# the action its environment receives: the observation statistics of a normalised model, the
# squashing and rescaling or the clipping to the action bounds are all inside the graph. Before
# the file is written the graph is run in onnxruntime against the model in torch on observations
# from real episodes of the scene, and then both play the same episodes; a graph that does not act
# as the model does is not written.
#
# It follows the RLlib loader (rllibpolicy.py) in the program Qorv runs as "python -I -c", with
# one JSON object on standard input: "model", "package" (the root folder of the environment
# package), "module" (its top-level module's name), "out", "scene", "observations" and "actions"
# (a name per index), "qorv" (the version), "samples", "episodes", "max_steps", "seed" and
# "requirements" (a requirements file to write beside the graph, or null). Progress goes to
# standard output; a model that does not fit the scene is reported on standard error as
# <<MISFIT>> and a JSON object, with exit code 3.
import importlib
import importlib.metadata
import io
import json
import os
import pickle
import signal
import sys
import tempfile
import types
import warnings

import numpy as np

MISFIT_EXIT = 3
# The largest difference between an action of the graph and of the model that still counts as
# the same action.
TOLERANCE = 1e-5
# Actions that differ in their last bits (the two libraries round differently) steer a scene with
# continuous rewards onto a path apart by as little: such a return may differ in its eighth digit.
# Lengths must be equal, returns equal to this part of their size.
RETURN_TOLERANCE = 1e-5
OPSET = 17


class Refused(Exception):
    """The export stops with this message and writes nothing."""


def say(text):
    print(text, flush=True)


def statistics_path(model_path):
    """Where training saves a model's observation statistics: X.vecnormalize.pkl beside X.zip."""
    root, _ = os.path.splitext(model_path)
    return root + ".vecnormalize.pkl"


def load_statistics(model_path):
    """The model's VecNormalize (without its environments), or None when it was trained on raw
    observations."""
    path = statistics_path(model_path)
    if not os.path.exists(path):
        return None
    try:
        with open(path, "rb") as f:
            statistics = pickle.load(f)
        statistics.obs_rms.mean, statistics.obs_rms.var, statistics.epsilon, statistics.clip_obs
    except Exception as error:
        raise Refused("Reading the observation statistics %s: %s" % (path, error))
    return statistics


def shape_of(space):
    return list(getattr(space, "shape", None) or ())


def deterministic_policy(model, statistics):
    """The torch module whose forward is the action the model gives with deterministic=True,
    after VecNormalize would have normalised the observation."""
    import torch
    from gymnasium import spaces
    from stable_baselines3 import SAC

    policy = model.policy
    policy.set_training_mode(False)
    if not isinstance(model.action_space, spaces.Box):
        raise Refused("only continuous (Box) action spaces are exported")
    low = torch.as_tensor(model.action_space.low, dtype=torch.float32)
    high = torch.as_tensor(model.action_space.high, dtype=torch.float32)
    if not (np.all(np.isfinite(model.action_space.low))
            and np.all(np.isfinite(model.action_space.high))):
        raise Refused("the action space has unbounded values")

    mean = std = clip = None
    if statistics is not None and statistics.norm_obs:
        # Computed in float64 as VecNormalize computes it, so the graph's input to the policy
        # is the one the model was trained on to the last bit.
        mean = torch.as_tensor(np.asarray(statistics.obs_rms.mean, dtype=np.float64))
        std = torch.as_tensor(np.sqrt(np.asarray(statistics.obs_rms.var, dtype=np.float64)
                                      + statistics.epsilon))
        clip = float(statistics.clip_obs)

    is_sac = isinstance(model, SAC)

    class Action(torch.nn.Module):
        def __init__(self):
            super().__init__()
            self.policy = policy
            self.register_buffer("low", low)
            self.register_buffer("high", high)
            if mean is not None:
                self.register_buffer("mean", mean)
                self.register_buffer("std", std)

        def forward(self, observation):
            if mean is not None:
                x = observation.to(torch.float64)
                x = torch.clamp((x - self.mean) / self.std, -clip, clip)
                x = x.to(torch.float32)
            else:
                x = observation.to(torch.float32)
            if is_sac:
                actor = self.policy.actor
                features = actor.extract_features(x, actor.features_extractor)
                squashed = torch.tanh(actor.mu(actor.latent_pi(features)))
                return self.low + 0.5 * (squashed + 1.0) * (self.high - self.low)
            features = self.policy.extract_features(x)
            if isinstance(features, tuple):
                features = features[0]
            latent = self.policy.mlp_extractor.forward_actor(features)
            action = self.policy.action_net(latent)
            if self.policy.squash_output:
                action = self.low + 0.5 * (torch.tanh(action) + 1.0) * (self.high - self.low)
                return action
            return torch.maximum(torch.minimum(action, self.high), self.low)

    if not is_sac:
        from stable_baselines3.common.distributions import (
            DiagGaussianDistribution, StateDependentNoiseDistribution)
        if not isinstance(policy.action_dist, (DiagGaussianDistribution,
                                               StateDependentNoiseDistribution)):
            raise Refused("the policy's action distribution (%s) is not exported"
                          % type(policy.action_dist).__name__)
    return Action().eval()


class Loaded:
    """A saved policy as the export uses it: its spaces, its torch module for the graph, the
    action the model itself takes (reference) and one sampled from it (explore)."""

    def __init__(self, **fields):
        self.__dict__.update(fields)


def load_stable_baselines3(path):
    try:
        algorithm = _qorv_sb3_algorithm_of(path, "export")
    except _QorvCheckpointError as error:
        raise Refused(str(error))
    model = algorithm.load(path, device="cpu")
    statistics = load_statistics(path)
    if statistics is not None and shape_of(statistics.obs_rms.mean) != shape_of(
            model.observation_space):
        raise Refused("the observation statistics %s are of shape %s, the model observes %s"
                      % (statistics_path(path), shape_of(statistics.obs_rms.mean),
                         shape_of(model.observation_space)))

    def normalised(observations):
        return observations if statistics is None else statistics.normalize_obs(observations)

    return Loaded(
        algorithm=algorithm.__name__,
        observation_space=model.observation_space,
        action_space=model.action_space,
        normalised=statistics is not None and bool(statistics.norm_obs),
        module=lambda: deterministic_policy(model, statistics),
        reference=lambda o: model.predict(normalised(o), deterministic=True)[0],
        explore=lambda o: model.predict(normalised(o), deterministic=False)[0])


def to_onnx(module, observation_shape, observation_dtype):
    import torch
    example = torch.zeros((1, *observation_shape), dtype=torch.from_numpy(
        np.zeros(0, dtype=observation_dtype)).dtype)
    buffer = io.BytesIO()
    # The TorchScript-based exporter needs nothing beyond torch, and these policies are plain
    # feed-forward graphs it has always handled.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        torch.onnx.export(module, (example,), buffer, input_names=["observation"],
                          output_names=["action"], opset_version=OPSET, dynamo=False,
                          dynamic_axes={"observation": {0: "batch"}, "action": {0: "batch"}})
    return buffer.getvalue()


def environment_maker(root, module):
    """make_env of the package in root, imported under a name of its own: the folder's name
    need not be a Python name."""
    # Importing the user's package leaves no compiled files in it.
    sys.dont_write_bytecode = True
    package = types.ModuleType("_qorv_policy_package")
    package.__path__ = [os.path.abspath(root)]
    sys.modules[package.__name__] = package
    return importlib.import_module(package.__name__ + "." + module).make_env


def version_of(package):
    try:
        return importlib.metadata.version(package)
    except importlib.metadata.PackageNotFoundError:
        return "unknown"


def layout_of(scene_names, space):
    """What each value of a space is: the scene's object and quantity, then the script's own."""
    count = int(np.prod(space.shape))
    return [{"index": i, "name": scene_names[i] if i < len(scene_names)
             else "script %d" % (i - len(scene_names))} for i in range(count)]


def with_metadata(graph, settings, algorithm, normalised, observation_space, action_space):
    import onnx
    model = onnx.load_from_string(graph)
    model.producer_name = "qorv"
    model.producer_version = settings["qorv"]
    model.doc_string = ("Deterministic action of a %s policy for the scene %s: observation in "
                        "(batch, %s) %s, action out (batch, %s) float32, within the bounds."
                        % (algorithm, settings["scene"],
                           ", ".join(str(n) for n in observation_space.shape),
                           np.dtype(observation_space.dtype).name,
                           ", ".join(str(n) for n in action_space.shape)))
    layout = {
        "scene": settings["scene"],
        "algorithm": algorithm,
        "observation": json.dumps(layout_of(settings["observations"], observation_space)),
        "observation_shape": json.dumps(list(observation_space.shape)),
        "observation_dtype": np.dtype(observation_space.dtype).name,
        "action": json.dumps(layout_of(settings["actions"], action_space)),
        "action_low": json.dumps([float(v) for v in action_space.low.ravel()]),
        "action_high": json.dumps([float(v) for v in action_space.high.ravel()]),
        "normalised": "true" if normalised else "false",
        "versions": json.dumps({package: version_of(package) for package in
                                ("torch", "stable-baselines3", "ray", "gymnasium", "onnx",
                                 "onnxruntime", "numpy")}
                               | {"qorv": settings["qorv"], "opset": OPSET}),
    }
    for key, value in layout.items():
        entry = model.metadata_props.add()
        entry.key = "qorv." + key
        entry.value = value
    return model.SerializeToString()


def observations_of(env, explore, count, max_steps, seed):
    """Observations of real episodes, the actions sampled from the policy (explore) so that they
    reach beyond the one path the deterministic policy takes."""
    observations = []
    episode = 0
    while len(observations) < count:
        observation, _ = env.reset(seed=seed + episode)
        for _ in range(max_steps):
            observations.append(np.array(observation, copy=True))
            observation, _, terminated, truncated, _ = env.step(explore(observation))
            if terminated or truncated or len(observations) >= count:
                break
        episode += 1
    return np.stack(observations)


def play(env, act, seed, max_steps):
    """The return and length of one episode acted by act(observation)."""
    observation, _ = env.reset(seed=seed)
    total, length = 0.0, 0
    for _ in range(max_steps):
        observation, reward, terminated, truncated, _ = env.step(act(observation))
        total += float(reward)
        length += 1
        if terminated or truncated:
            break
    return total, length


def write_beside(path, data):
    """Writes under a temporary name in the same folder, then renames: the file is there whole or
    not at all."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".",
                                         suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        # The temporary file is private; the graph gets the mode of the file it replaces, or the
        # one a new file would get.
        try:
            mode = os.stat(path).st_mode & 0o777
        except FileNotFoundError:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def requirements_text():
    """The runtime of an exported package with its policy: no torch, no training libraries."""
    return "".join("%s==%s\n" % (package, version_of(package)) for package in
                   ("numpy", "gymnasium", "box2d", "onnxruntime"))


def export(settings):
    import onnxruntime
    import torch

    torch.manual_seed(settings["seed"])
    # The policies are small: a second thread only waits for a core and hands work back and forth.
    torch.set_num_threads(1)
    make_env = environment_maker(settings["package"], settings["module"])
    env = make_env({"max_episode_steps": settings["max_steps"]})

    if _qorv_is_rllib_checkpoint(settings["model"]):
        try:
            checkpoint = _qorv_load_rllib(settings["model"], env.action_space)
        except _QorvCheckpointError as error:
            raise Refused(str(error))
        loaded = Loaded(algorithm=checkpoint.algorithm,
                        observation_space=checkpoint.observation_space,
                        action_space=checkpoint.action_space, normalised=False,
                        module=checkpoint.module,
                        reference=lambda o: checkpoint.act(o, True),
                        explore=lambda o: checkpoint.act(o, False))
    else:
        loaded = load_stable_baselines3(settings["model"])
    fits = {
        "model_observation": shape_of(loaded.observation_space),
        "scene_observation": shape_of(env.observation_space),
        "model_action": shape_of(loaded.action_space),
        "scene_action": shape_of(env.action_space),
    }
    if (fits["model_observation"] != fits["scene_observation"]
            or fits["model_action"] != fits["scene_action"]):
        sys.stderr.write("<<MISFIT>>%s\n" % json.dumps(fits))
        sys.stderr.flush()
        raise SystemExit(MISFIT_EXIT)

    observation_space = env.observation_space
    dtype = np.dtype(observation_space.dtype)
    graph = to_onnx(loaded.module(), observation_space.shape, dtype)
    graph = with_metadata(graph, settings, loaded.algorithm, loaded.normalised, observation_space,
                          env.action_space)
    options = onnxruntime.SessionOptions()
    options.log_severity_level = 3
    session = onnxruntime.InferenceSession(graph, options, providers=["CPUExecutionProvider"])
    reference = loaded.reference

    def graph_action(observation):
        batch = np.asarray(observation, dtype=dtype).reshape(1, *observation_space.shape)
        return session.run(None, {"observation": batch})[0][0]

    observations = observations_of(env, loaded.explore, settings["samples"],
                                   settings["max_steps"], settings["seed"]).astype(dtype)
    expected = reference(observations)
    actual = session.run(None, {"observation": observations})[0]
    largest = float(np.max(np.abs(actual - expected))) if expected.size else 0.0
    say("Checked %d observations: largest difference %.3g" % (len(observations), largest))
    if not largest <= TOLERANCE:
        raise Refused("the graph's actions differ from the model's by up to %.3g (more than %g) "
                      "on %d observations of the scene" % (largest, TOLERANCE, len(observations),))

    for k in range(settings["episodes"]):
        seed = settings["seed"] + 1000 + k
        by_model = play(env, reference, seed, settings["max_steps"])
        by_graph = play(env, graph_action, seed, settings["max_steps"])
        say("Episode %d: return %r, length %d (model) and %r, length %d (graph)"
            % (k + 1, by_model[0], by_model[1], by_graph[0], by_graph[1]))
        if by_model[1] != by_graph[1] or abs(by_model[0] - by_graph[0]) > RETURN_TOLERANCE * max(
                1.0, abs(by_model[0])):
            raise Refused("episode %d played differently: return %r in %d steps with the model, "
                          "%r in %d steps with the graph"
                          % (k + 1, by_model[0], by_model[1], by_graph[0], by_graph[1]))
    env.close()

    write_beside(settings["out"], graph)
    if settings.get("requirements"):
        write_beside(settings["requirements"], requirements_text().encode())
    say("Wrote %s" % settings["out"])


def main():
    # A stopped export ends through the handlers above, which leave no temporary file behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    settings = json.loads(sys.stdin.read())
    try:
        export(settings)
    except Refused as refusal:
        sys.stderr.write("%s\n" % refusal)
        raise SystemExit(1)


if __name__ == "__main__":
    main()
