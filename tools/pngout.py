"""PNG writing that gives the same bytes on every run: no text chunks, no timestamps, fixed compression."""
import os

import numpy as np
from PIL import Image


def save_rgba(array_or_image, path):
    img = array_or_image
    if isinstance(img, np.ndarray):
        img = Image.fromarray(img.astype(np.uint8), "RGBA")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", optimize=False, compress_level=9)
