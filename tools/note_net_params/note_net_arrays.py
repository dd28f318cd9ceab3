"""Names and shapes of the note network's 82 parameter arrays, in table order.

Shared by the code generator and the untrained-weights maker; the C++ side checks the
generated table against the network's own expectation, so a change here that the network
does not share fails a test that names the array.
"""

# Kernel sizes [out, in, rows, columns] of groups 1 to 14.
KERNEL_DIMS = [
    (12, 1, 7, 1), (25, 12, 1, 7), (25, 25, 5, 1), (50, 25, 1, 5), (50, 50, 9, 1),
    (50, 50, 1, 9), (50, 50, 21, 1), (50, 50, 1, 5), (50, 50, 31, 1), (50, 50, 1, 11),
    (50, 50, 41, 1), (50, 50, 1, 11), (2, 50, 1, 45), (1, 2, 1, 1),
]


def expected_arrays():
    """[(name, shape)] for all 82 arrays in table order."""
    arrays = []
    for group, (out, inp, rows, cols) in enumerate(KERNEL_DIMS, start=1):
        def name(role):
            return f"note_net_g{group}_{role}"
        kernel = (name("kernel"), (out, inp, rows, cols))
        if group == 1:
            arrays += [(name("bias"), (out,)), kernel, (name("ln_bias"), (inp,)), (name("ln_gain"), (inp,))]
        else:
            arrays += [(name(role), (inp,)) for role in ("beta", "mean", "var", "gamma")]
            arrays += [(name("bias"), (out,)), kernel]
    assert len(arrays) == 82
    return arrays
