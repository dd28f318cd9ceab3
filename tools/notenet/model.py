"""PyTorch mirror of the program's note network, layer by layer.

The C++ network normalises the input of every block, then convolves: block 1 with a
layer normalisation over the whole chunk (one scalar gain and bias), blocks 2 to 13 with
a batch normalisation per input channel (epsilon 1e-5). Convolutions are same-size
cross-correlations with zero padding, as in torch. Residual joins add the shortcut first,
repeating its channels when it has fewer (channel c of the output gets shortcut channel
c mod C), then apply ReLU. Parameter names follow the exported array names so that
export.py can write them without a table of its own.
"""

import torch
import torch.nn as nn
import torch.nn.functional as F

EPS = 1e-5
BINS = 352
KEYS = 88
# Output column i of a chunk stands for chunk frames 84 + 4i .. 87 + 4i; the 21 columns
# at each end of a 720-frame chunk are context that inference cuts off.
FRAMES_PER_COLUMN = 4
CONTEXT_COLUMNS = 21
CONTEXT_FRAMES = 84

# (group, in channels, out channels, kernel height, kernel width) of blocks 2 to 13.
BN_BLOCKS = [
    (2, 12, 25, 1, 7),
    (3, 25, 25, 5, 1),
    (4, 25, 50, 1, 5),
    (5, 50, 50, 9, 1),
    (6, 50, 50, 1, 9),
    (7, 50, 50, 21, 1),
    (8, 50, 50, 1, 5),
    (9, 50, 50, 31, 1),
    (10, 50, 50, 1, 11),
    (11, 50, 50, 41, 1),
    (12, 50, 50, 1, 11),
    (13, 50, 2, 1, 45),
]


class ChunkLayerNorm(nn.Module):
    """Normalises each sample over all its values (channels, rows, columns) with one
    scalar gain and bias, as the first block of the program's network does."""

    def __init__(self):
        super().__init__()
        self.gain = nn.Parameter(torch.ones(1))
        self.bias = nn.Parameter(torch.zeros(1))

    def forward(self, x):
        mean = x.mean(dim=(1, 2, 3), keepdim=True)
        var = (x - mean).pow(2).mean(dim=(1, 2, 3), keepdim=True)
        return self.gain * (x - mean) / torch.sqrt(var + EPS) + self.bias


class NormConv(nn.Module):
    """A normalisation of the block's input followed by a same-size convolution."""

    def __init__(self, norm, cin, cout, kh, kw):
        super().__init__()
        self.norm = norm
        self.conv = nn.Conv2d(cin, cout, (kh, kw), padding=(kh // 2, kw // 2))

    def forward(self, x):
        return self.conv(self.norm(x))


def residual(shortcut, x):
    repeat = x.shape[1] // shortcut.shape[1]
    if repeat > 1:
        shortcut = shortcut.repeat(1, repeat, 1, 1)
    return F.relu(shortcut + x)


class NoteNet(nn.Module):
    """Maps [batch][1][352][frames] spectrogram chunks (frames a multiple of 4) to
    [batch][2][88][frames / 4] sigmoid outputs: channel 0 the onset probability per key
    and output column, channel 1 the auxiliary target that inference drops."""

    def __init__(self):
        super().__init__()
        self.blocks = nn.ModuleDict()
        self.blocks["g1"] = NormConv(ChunkLayerNorm(), 1, 12, 7, 1)
        for g, cin, cout, kh, kw in BN_BLOCKS:
            self.blocks[f"g{g}"] = NormConv(nn.BatchNorm2d(cin, eps=EPS), cin, cout, kh, kw)
        self.pool1 = nn.MaxPool2d(3, 2, 1)
        self.pool2 = nn.MaxPool2d(2, 2, 0)

    def logits(self, x):
        b = self.blocks
        x = F.relu(b["g1"](x))
        x = F.relu(b["g2"](x))
        x = self.pool1(x)
        s = x
        x = b["g4"](F.relu(b["g3"](x)))
        x = residual(s, x)
        x = self.pool2(x)
        for ga, gb in ((5, 6), (7, 8), (9, 10), (11, 12)):
            s = x
            x = b[f"g{gb}"](F.relu(b[f"g{ga}"](x)))
            x = residual(s, x)
        return b["g13"](x)

    def forward(self, x):
        return torch.sigmoid(self.logits(x))


def inference_slice(output):
    """The part of a 720-frame chunk's output that inference keeps: channel 0, columns
    21 .. 158."""
    w = output.shape[-1]
    return output[:, 0:1, :, CONTEXT_COLUMNS:w - CONTEXT_COLUMNS]
