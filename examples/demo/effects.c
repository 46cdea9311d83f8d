/* Lightning: two bolts of one manager, from the tops of the gold sphere and
   the glass torus into the gem. Each carrier is a dummy cube; the second is
   turned half round, so the one target in the carrier's frame lands on the
   gem's other side. The manager rebuilds the bolt at every Update. */
#include "demo.h"

static void build(DemoScene* s) {
    double bolt = demoCheck("ThorFXManagerCreate", ThorFXManagerCreate());
    double right, left;
    demoCheck("ThorFXSetColor", ThorFXSetColor(bolt, 0xFFE8D0, 0.9, 0xFF5020, 0, 0xFFFFFF, 1));
    demoCheck("ThorFXSetMaxParticles", ThorFXSetMaxParticles(bolt, 40));
    demoCheck("ThorFXSetGlowSize", ThorFXSetGlowSize(bolt, 0.22));
    demoCheck("ThorFXSetWildness", ThorFXSetWildness(bolt, 1.4));
    demoCheck("ThorFXSetVibrate", ThorFXSetVibrate(bolt, 0.06));
    demoCheck("ThorFXSetTarget", ThorFXSetTarget(bolt, -1.7, 0.9, 0));
    right = demoCheck("DummycubeCreate bolt right", DummycubeCreate(0));
    demoCheck("ObjectSetPosition bolt right", ObjectSetPosition(right, 2.4, 1.0, 0));
    demoCheck("ObjectSetEffect right", ObjectSetEffect(right, demoCheck("ThorFXCreate right", ThorFXCreate(bolt))));
    left = demoCheck("DummycubeCreate bolt left", DummycubeCreate(0));
    demoCheck("ObjectSetPosition bolt left", ObjectSetPosition(left, -2.4, 1.15, 0));
    demoCheck("ObjectRotate bolt left", ObjectRotate(left, 0, 180, 0));
    demoCheck("ObjectSetEffect left", ObjectSetEffect(left, demoCheck("ThorFXCreate left", ThorFXCreate(bolt))));
    (void)s;
}

const DemoPart demo_effects = {"effects", build, 0, 0};
