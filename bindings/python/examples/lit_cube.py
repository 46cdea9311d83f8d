import torvane as tv
tv.EngineCreate()
tv.snapshot(tv.CubeCreate(1, 1, 1, 0), "cube.bmp")
