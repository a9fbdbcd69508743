// The key table of a file's playback, and the reads that look keys up in
// it. Letters count in lower case only; any other code, capitals and the
// extended keys included, is no command.
#include "scene/keytable.h"

#include "scene/scene.h"

namespace {

enum Row : uint8_t { gone, q, c, digit, s, w, other, rows };

constexpr int phases = 5;
static_assert(static_cast<int>(KeyPhase::finalsave) == phases - 1);

using A = KeyAction;

// One row per kind of key, one column per phase, in the order of KeyPhase.
constexpr KeyAction table[rows][phases] = {
    //            start     record     replay    final      finalsave
    /* gone  */ {A::gone,  A::gone,   A::gone,  A::gone,   A::gone},
    /* q     */ {A::quit,  A::quit,   A::quit,  A::end,    A::end},
    /* c     */ {A::erase, A::toggle, A::none,  A::end,    A::end},
    /* 0-9   */ {A::delay, A::delay,  A::delay, A::end,    A::end},
    /* s     */ {A::none,  A::none,   A::none,  A::end,    A::save},
    /* w     */ {A::none,  A::none,   A::none,  A::repeat, A::repeat},
    /* other */ {A::none,  A::none,   A::none,  A::end,    A::end},
};

Row rowof(int16_t g) {
    if (g == KEY_CLOSED) return gone;
    if (g >= '0' && g <= '9') return digit;
    switch (g) {
        case 'q': return q;
        case 'c': return c;
        case 's': return s;
        case 'w': return w;
        default: return other;
    }
}

}  // namespace

KeyAction keyaction(KeyPhase ph, int16_t g) { return table[rowof(g)][static_cast<int>(ph)]; }

KeyAction takekey(Scene& st, KeyPhase ph) {
    Device& d = *st.dev;
    int16_t g = getch(d);
    if (g == 0) getch(d);
    if (d.con.closed) g = KEY_CLOSED;
    if (g == KEY_VIEW) return KeyAction::view;
    st.play.gchar = g;
    return keyaction(ph, g);
}

KeyAction pollkey(Scene& st, KeyPhase ph) {
    if (!kbhit(*st.dev)) return KeyAction::none;
    return takekey(st, ph);
}

void playkey(Scene& st, KeyAction a) {
    Play& p = st.play;
    switch (a) {
        case KeyAction::quit: p.quit = 1; break;
        case KeyAction::erase:
            p.wegv = 0;
            seekkeep(st);
            break;
        case KeyAction::toggle:
            p.wegv = p.wegv == 0 ? st.weg : 0;
            seekkeep(st);
            break;
        case KeyAction::delay: {
            int d = p.gchar - '0';
            st.wait = static_cast<uint16_t>(st.wf * d * d);
            break;
        }
        default: break;
    }
}
