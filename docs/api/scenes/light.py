# A red, a green and a blue omni light on a white sphere and floor, with a
# spot light's cone on the floor in front.
def scene(tv, ctx):
    sphere = tv.SphereCreate(1, 48, 32, 0)
    floor = tv.PlaneCreate(0, 10, 10, 10, 10, 0)
    tv.ObjectSetPosition(floor, 0, -1, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    for colour, (x, z) in ((0x2020FF, (-3, 2)), (0x20FF20, (3, 2)), (0xFF3020, (0, -3))):
        light = tv.LightCreate(1, 0)
        tv.ObjectSetPosition(light, x, 2.5, z)
        tv.LightSetDiffuseColor(light, colour)
    spot = tv.LightCreate(0, 0)
    tv.ObjectSetPosition(spot, 0, 3, 2.5)
    tv.LightSetSpotDirection(spot, 0, -1, 0.3)
    tv.LightSetSpotCutoff(spot, 25)
    tv.LightSetSpotExponent(spot, 4)
    tv.LightSetDiffuseColor(spot, 0xC0FFFF)
    return ctx.aimed_camera(tv, sphere, 0, 2.5, 5.5)
