"""A plain numpy forward pass of the sentence encoder, the reference the
optimised C++ encoder is checked against. It reads the weights file itself.

usage: reference_pass.py MODEL_FOLDER IDS_FILE OUT_FILE [--float32]

IDS_FILE holds one list of token ids a line, separated by spaces. OUT_FILE
gets a JSON object: "vectors", the final state of the first token for each
list (not normalised), and "seconds", the time of each pass without the load.
The default precision is float64, with math.erf a value at a time; --float32
runs the same steps in float32 with erf vectorised over the whole array (a
rational function within 5e-7 of erf), the fair numpy figure to time against.
"""
import json
import math
import os
import struct
import sys
import time

import numpy as np

HIDDEN = 384
HEADS = 12
HEAD_SIZE = 32
LAYERS = 12


def read_tensors(path, dtype):
    with open(path, "rb") as f:
        (n,) = struct.unpack("<Q", f.read(8))
        header = json.loads(f.read(n))
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__" or entry.get("dtype") != "F32":
            continue
        begin, end = entry["data_offsets"][:2]
        count = (end - begin) // 4
        data = np.fromfile(path, dtype="<f4", count=count, offset=8 + n + begin)
        tensors[name] = data.reshape(entry["shape"]).astype(dtype)
    return tensors


def layer_norm(x, t, name):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + 1e-12) * t[name + ".weight"] + t[name + ".bias"]


def linear(x, t, name):
    return x @ t[name + ".weight"].T + t[name + ".bias"]


# erf(x) = x P(x²) / Q(x²) on [-4, 4], ±1 beyond: odd degree 13 over even degree 8.
ERF_P = (-2.72614225801306e-10, 2.77068142495902e-08, -2.10102402082508e-06, -5.69250639462346e-05,
         -7.34990630326855e-04, -2.95459980854025e-03, -1.60960333262415e-02)
ERF_Q = (-1.45660718464996e-05, -2.13374055278905e-04, -1.68282697438203e-03, -7.37332916720468e-03,
         -1.42647390514189e-02)


def vectorised_erf(x):
    x = np.clip(x, x.dtype.type(-4), x.dtype.type(4))
    x2 = x * x
    p = np.full_like(x, ERF_P[0])
    for c in ERF_P[1:]:
        p = p * x2 + x.dtype.type(c)
    q = np.full_like(x, ERF_Q[0])
    for c in ERF_Q[1:]:
        q = q * x2 + x.dtype.type(c)
    return x * p / q


def gelu(h):
    if h.dtype == np.float32:
        return h * np.float32(0.5) * (np.float32(1) + vectorised_erf(h * np.float32(1 / math.sqrt(2.0))))
    flat = h.ravel().astype(np.float64).tolist()
    erf = np.fromiter(map(math.erf, (v / math.sqrt(2.0) for v in flat)), dtype=np.float64, count=len(flat))
    return (h * 0.5 * (1.0 + erf.reshape(h.shape).astype(h.dtype))).astype(h.dtype)


def forward(t, ids, dtype):
    n = len(ids)
    x = t["embeddings.word_embeddings.weight"][ids] + t["embeddings.position_embeddings.weight"][:n] \
        + t["embeddings.token_type_embeddings.weight"][0]
    x = layer_norm(x, t, "embeddings.LayerNorm")
    scale = dtype(1.0 / math.sqrt(HEAD_SIZE))
    for i in range(LAYERS):
        p = "encoder.layer.%d." % i
        q = linear(x, t, p + "attention.self.query").reshape(n, HEADS, HEAD_SIZE).transpose(1, 0, 2)
        k = linear(x, t, p + "attention.self.key").reshape(n, HEADS, HEAD_SIZE).transpose(1, 0, 2)
        v = linear(x, t, p + "attention.self.value").reshape(n, HEADS, HEAD_SIZE).transpose(1, 0, 2)
        scores = (q @ k.transpose(0, 2, 1)) * scale
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        weights = scores / scores.sum(axis=-1, keepdims=True)
        context = (weights @ v).transpose(1, 0, 2).reshape(n, HIDDEN)
        a = layer_norm(x + linear(context, t, p + "attention.output.dense"), t, p + "attention.output.LayerNorm")
        h = gelu(linear(a, t, p + "intermediate.dense"))
        x = layer_norm(a + linear(h, t, p + "output.dense"), t, p + "output.LayerNorm")
    return x[0]


def main():
    folder, ids_path, out_path = sys.argv[1:4]
    dtype = np.float32 if "--float32" in sys.argv[4:] else np.float64
    t = read_tensors(os.path.join(folder, "model.safetensors"), dtype)
    vectors, seconds = [], []
    with open(ids_path) as f:
        for line in f:
            ids = [int(v) for v in line.split()]
            start = time.perf_counter()
            vectors.append([float(v) for v in forward(t, ids, dtype)])
            seconds.append(time.perf_counter() - start)
    with open(out_path, "w") as f:
        json.dump({"vectors": vectors, "seconds": seconds}, f)


if __name__ == "__main__":
    main()
