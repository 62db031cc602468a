# FreeCAD's reading and measuring of a STEP file, the peer of
# `tarvenholm measure FILE.step`: Part.read, then the volume and the centre of
# mass of its solids. Run as `freecadcmd bench/freecad_step.py` with the file
# in TARVENHOLM_PEER_FILE (freecadcmd would open a file named on its command
# line itself). Prints the volume (mm^3) and the centre (mm).
import os

import Part

shape = Part.read(os.environ["TARVENHOLM_PEER_FILE"])
volume = 0.0
moment = [0.0, 0.0, 0.0]
for solid in shape.Solids:
    v = solid.Volume
    c = solid.CenterOfMass
    volume += v
    moment = [moment[0] + v * c.x, moment[1] + v * c.y, moment[2] + v * c.z]
print(volume, [m / volume for m in moment])
