/* HUD text: the library's version and the frame rate over the last 30
   frames, rewritten every frame, in a system font (the platform's stand-in
   when it lacks the family). HUD texts draw after the whole scene. */
#include <stdio.h>

#include "demo.h"

static double hud;
static double stamps[31]; /* wall-clock seconds of the last frames */
static int frames;

static void build(DemoScene* s) {
    double font = demoCheck("WindowsBitmapfontCreate", WindowsBitmapfontCreate("Arial", -17, 32, 127));
    hud = demoCheck("HUDTextCreate", HUDTextCreate(font, "", 0));
    demoCheck("ObjectSetPosition hud", ObjectSetPosition(hud, 14, 12, 0));
    demoCheck("HUDTextSetColor", HUDTextSetColor(hud, 0x70E8FF, 1));
    (void)s;
}

static void frame(DemoScene* s, double seconds) {
    const int n = sizeof stamps / sizeof stamps[0];
    const double now = demoClock();
    const int span = frames < n - 1 ? frames : n - 1;
    char text[128];
    stamps[frames % n] = now;
    ++frames;
    /* Off screen only the last frame is drawn: there is no rate to show. */
    if (!s->viewer)
        snprintf(text, sizeof text, "torvane %s\roff screen  frame %d  %.2f s", EngineGetVersion(), frames, seconds);
    else if (span > 0 && now > stamps[(frames - 1 - span) % n])
        snprintf(text, sizeof text, "torvane %s\r%.0f fps  frame %d  %.2f s", EngineGetVersion(),
                 span / (now - stamps[(frames - 1 - span) % n]), frames, seconds);
    else
        snprintf(text, sizeof text, "torvane %s\r-- fps  frame %d", EngineGetVersion(), frames);
    demoCheck("HUDTextSetText", HUDTextSetText(hud, text));
}

const DemoPart demo_text = {"text", build, frame, 0};
