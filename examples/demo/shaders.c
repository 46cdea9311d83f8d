/* Shaders: a teapot in a procedural noise material drawn by the cel shader
   (three bands of light times the noise, with outlines), the noise slowly
   morphing, and a checkered ball lit per pixel by the Phong shader, its
   highlight sharp where vertex lighting would smear it. */
#include "demo.h"

static double teapot;

static void build(DemoScene* s) {
    double cel, phong, ball;
    /* The noise: a seamless pattern cut into soft blotches. */
    demoCheck("MaterialNoiseCreate marble", MaterialNoiseCreate("marble"));
    demoCheck("MaterialNoiseRandomSeed marble", MaterialNoiseRandomSeed("marble", 7));
    demoCheck("MaterialNoiseSetSeamless marble", MaterialNoiseSetSeamless("marble", 1));
    demoCheck("MaterialNoiseSetMinCut marble", MaterialNoiseSetMinCut("marble", 45));
    demoCheck("MaterialNoiseSetSharpness marble", MaterialNoiseSetSharpness("marble", 0.96));
    cel = demoCheck("CelShaderCreate", CelShaderCreate());
    demoCheck("CelShaderSetOptions", CelShaderSetOptions(cel, 1, 1));
    demoCheck("CelShaderSetLineColor", CelShaderSetLineColor(cel, 0x201008));
    demoCheck("CelShaderSetLineWidth", CelShaderSetLineWidth(cel, 2));
    demoCheck("MaterialSetShader marble", MaterialSetShader("marble", cel));
    teapot = demoCheck("TeapotCreate", TeapotCreate(0));
    demoCheck("ObjectSetPosition teapot", ObjectSetPosition(teapot, 0, -0.35, 2.6));
    demoCheck("ObjectSetScale teapot", ObjectSetScale(teapot, 1.6, 1.6, 1.6));
    demoCheck("ObjectSetMaterial teapot", ObjectSetMaterial(teapot, "marble"));

    /* The checker texture of the archive again, polished. */
    demoCheck("MaterialCreate polished", MaterialCreate("polished", "textures/checker.bmp"));
    demoCheck("MaterialSetShininess polished", MaterialSetShininess("polished", 90));
    demoCheck("MaterialSetSpecularColor polished", MaterialSetSpecularColor("polished", 0xFFFFFF));
    phong = demoCheck("PhongShaderCreate", PhongShaderCreate());
    demoCheck("MaterialSetShader polished", MaterialSetShader("polished", phong));
    ball = demoCheck("SphereCreate polished", SphereCreate(0.75, 32, 24, 0));
    demoCheck("ObjectSetPosition polished", ObjectSetPosition(ball, 0, -0.25, -2.6));
    demoCheck("ObjectSetMaterial polished", ObjectSetMaterial(ball, "polished"));
    (void)s;
}

static void frame(DemoScene* s, double seconds) {
    demoCheck("MaterialNoiseAnimate marble", MaterialNoiseAnimate("marble", 0.01));
    demoCheck("ObjectRotate teapot", ObjectRotate(teapot, 0, -0.8, 0));
    (void)s;
    (void)seconds;
}

const DemoPart demo_shaders = {"shaders", build, frame, 0};
