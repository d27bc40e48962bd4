"""What every benchmark does with its results file: the folder names it may show, and the file
itself."""

import os


def write_results(path, text):
    """Writes a benchmark's results file (its folder made if need be) and shows it."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print(text)


def shown_path(path):
    """A build folder as a results file names it: relative to the repository when inside it,
    else only its name, so that no machine's own paths end up in committed results."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.abspath(path)
    if path == root or path.startswith(root + os.sep):
        return os.path.relpath(path, root)
    return os.path.basename(path) + " (outside the repository)"
