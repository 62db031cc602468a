# FreeCAD's mesh volume, the peer of `tarvenholm measure FILE.stl`. Run as
# `freecadcmd bench/freecad_mesh.py` with the file in TARVENHOLM_PEER_FILE.
import os

import Mesh

print(Mesh.Mesh(os.environ["TARVENHOLM_PEER_FILE"]).Volume)
