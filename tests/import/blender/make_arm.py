# Makes arm.glb with Blender 3.4's own glTF exporter:
#   blender -b --factory-startup --python make_arm.py -- OUT_FOLDER
# A bent arm: a cylinder skinned by height (the rings at the joints shared by
# two bones) to a three-bone armature whose object stands turned and moved (a
# transform above the skeleton), with a checker texture of 4 colours and a
# second, texture-less material on an end cap, and one bending animation.
import math
import sys

import bpy

out = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else "."
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 24
scene.frame_start, scene.frame_end = 1, 25

bpy.ops.object.armature_add(enter_editmode=True, location=(0, 0, 0))
arm = bpy.context.object
arm.name = "ArmRig"
bones = arm.data.edit_bones
root = bones[0]
root.name = "shoulder"
root.head, root.tail = (0, 0, 0), (0, 0, 1)
elbow = bones.new("elbow")
elbow.head, elbow.tail, elbow.parent, elbow.use_connect = (0, 0, 1), (0, 0, 2), root, True
wrist = bones.new("wrist")
wrist.head, wrist.tail, wrist.parent, wrist.use_connect = (0, 0, 2), (0, 0, 2.6), elbow, True
bpy.ops.object.mode_set(mode="OBJECT")
arm.location = (0.5, -0.25, 0.1)
arm.rotation_euler = (0, 0, math.radians(30))

bpy.ops.mesh.primitive_cylinder_add(vertices=12, radius=0.25, depth=2.6, location=(0, 0, 1.3))
body = bpy.context.object
body.name = "arm"
bpy.ops.object.mode_set(mode="EDIT")
bpy.ops.mesh.subdivide(number_cuts=6)
bpy.ops.object.mode_set(mode="OBJECT")

# A 4-colour checker, 16 x 16, packed into the file.
img = bpy.data.images.new("checker", 16, 16)
colours = [(0.9, 0.2, 0.1, 1), (0.1, 0.6, 0.9, 1), (0.95, 0.9, 0.2, 1), (0.2, 0.2, 0.2, 1)]
px = []
for y in range(16):
    for x in range(16):
        px.extend(colours[((x // 4) + (y // 4) * 2) % 4])
img.pixels = px
img.pack()
mat = bpy.data.materials.new("skin")
mat.use_nodes = True
tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
tex.image = img
tex.interpolation = "Closest"
bsdf = mat.node_tree.nodes["Principled BSDF"]
mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
cap = bpy.data.materials.new("cap")
cap.use_nodes = True
cap.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.1, 0.8, 0.3, 1)
body.data.materials.append(mat)
body.data.materials.append(cap)
for poly in body.data.polygons:
    if poly.center.z > 1.25:  # the top cap, in the object's own coordinates
        poly.material_index = 1

# Weights by height: each vertex on its bone alone, except the rings at the
# elbow and the wrist, which two bones share.
groups = {name: body.vertex_groups.new(name=name) for name in ("shoulder", "elbow", "wrist")}
for v in body.data.vertices:
    z = v.co.z + 1.3  # the object's own coordinates start at its middle
    if abs(z - 1.0) < 0.2:
        groups["shoulder"].add([v.index], 0.5, "REPLACE")
        groups["elbow"].add([v.index], 0.5, "REPLACE")
    elif abs(z - 2.0) < 0.2:
        groups["elbow"].add([v.index], 0.6, "REPLACE")
        groups["wrist"].add([v.index], 0.4, "REPLACE")
    else:
        groups["shoulder" if z < 1.0 else "elbow" if z < 2.0 else "wrist"].add([v.index], 1.0, "REPLACE")
body.parent = arm
modifier = body.modifiers.new("rig", "ARMATURE")
modifier.object = arm
bpy.context.view_layer.objects.active = arm

bpy.ops.object.mode_set(mode="POSE")
for frame, bend, twist in ((1, 0, 0), (13, 70, 25), (25, 0, 0)):
    scene.frame_set(frame)
    for name, angle in (("elbow", bend), ("wrist", bend / 2)):
        pb = arm.pose.bones[name]
        pb.rotation_mode = "XYZ"
        pb.rotation_euler = (math.radians(angle), 0, math.radians(twist))
        pb.keyframe_insert("rotation_euler", frame=frame)
bpy.ops.object.mode_set(mode="OBJECT")
arm.animation_data.action.name = "bend"

bpy.ops.export_scene.gltf(filepath=out + "/arm.glb", export_format="GLB", export_animations=True,
                          export_skins=True, export_all_influences=False)
print("wrote", out + "/arm.glb")
