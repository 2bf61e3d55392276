// Starts a program on the current X display, finds its window and times what a user waits for:
// real key events sent with XTest, and the window's next drawing seen through XDamage.
//
//   window_probe COMMANDS -- PROGRAM ARGS...
//
// COMMANDS is one string of steps separated by ';', run in order after the first frame:
//   idle MS                     wait until the window has not drawn for MS ms (at most 10 s; a
//                               blinking caret draws every 500 ms, so MS stays below that)
//   sleep MS                    let MS ms pass
//   key KEY                     press and release KEY (untimed), e.g. ctrl+p, Return, ctrl+End
//   type TEXT                   type TEXT's characters (untimed)
//   time LABEL KEY [KEY...]     for each KEY in turn: time press -> next drawing, print "LABEL ms"
//   chars LABEL TEXT            the same for each character of TEXT
//   coloured LABEL KEY          press KEY, grab the window at each drawing until it has been still
//                               for 1.5 s (at most 5 s), print "LABEL ms" for the first drawing whose colourful
//                               pixels reach 90 % of the last one's (the file shown in colour)
//   shot FILE                   save the window as a PPM picture, to see what was timed
// Before the steps it prints "first_frame ms": process start -> the first drawing of its window.
//
// The window: every window created as a child of the root (no window manager runs) gets a damage
// object at once; the first one that draws while it carries _NET_WM_PID = the started process is
// the program's window. Keys go to it through XSetInputFocus with the pointer inside it.
// The drawing that counts: the first damage rectangle the server reports on that window (its
// child windows included) after the key press that reaches into its right 70 % (where both
// editors' text and quick open are; a peer's side bars blinking for attention on the left do
// not count); the event queue is drained just before each press, and each timed key waits for
// the window to fall still after. The first frame counts any drawing.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Display* dpy;
static int damage_event;
static pid_t child;
static Window window;
static Damage damage;
static int counted_left;  // damage left of this x does not count

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void fail(const char* what) {
    fprintf(stderr, "window_probe: %s\n", what);
    if (child > 0) kill(child, SIGKILL);
    exit(1);
}

static long window_pid(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    if (XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

// Waits for the next X event up to a deadline (monotonic ms); returns 0 on timeout.
static int next_event(XEvent* event, double deadline) {
    while (!XPending(dpy)) {
        double left = deadline - now_ms();
        if (left <= 0) return 0;
        struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, (int)left + 1);
    }
    XNextEvent(dpy, event);
    return 1;
}

static int is_our_damage(const XEvent* event) {
    if (event->type != damage_event + XDamageNotify) return 0;
    const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)event;
    return d->drawable == window && d->area.x + d->area.width > counted_left;
}

// Clears the window's damage and drops the events already queued.
static void reset_damage(void) {
    XDamageSubtract(dpy, damage, None, None);
    XSync(dpy, False);
    XEvent event;
    while (XPending(dpy)) XNextEvent(dpy, &event);
}

// Milliseconds from now to the window's next drawing (or -1 after 5 s), the damage cleared again.
static double wait_drawing(double since) {
    XEvent event;
    while (next_event(&event, since + 5000)) {
        if (is_our_damage(&event)) {
            double at = now_ms();
            XDamageSubtract(dpy, damage, None, None);
            return at - since;
        }
    }
    return -1;
}

static void wait_idle(int quiet_ms) {
    double limit = now_ms() + 10000;
    reset_damage();
    XEvent event;
    double quiet_until = now_ms() + quiet_ms;
    while (now_ms() < limit) {
        if (!next_event(&event, quiet_until)) return;
        if (is_our_damage(&event)) {
            XDamageSubtract(dpy, damage, None, None);
            quiet_until = now_ms() + quiet_ms;
        }
    }
}

static void focus_window(void) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    XTestFakeMotionEvent(dpy, -1, a.x + a.width / 2, a.y + a.height / 2, 0);
    XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

// "ctrl+shift+End" -> modifier keycodes and the key's keycode.
static int parse_key(const char* spec, KeyCode* mods, int* mod_count, KeyCode* key) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", spec);
    *mod_count = 0;
    char* part = buf;
    for (char* plus; (plus = strchr(part, '+')) && plus[1]; part = plus + 1) {
        *plus = 0;
        const char* name = !strcmp(part, "ctrl")    ? "Control_L"
                           : !strcmp(part, "shift") ? "Shift_L"
                           : !strcmp(part, "alt")   ? "Alt_L"
                                                    : part;
        mods[(*mod_count)++] = XKeysymToKeycode(dpy, XStringToKeysym(name));
    }
    KeySym sym = XStringToKeysym(part);
    if (sym == NoSymbol && strlen(part) == 1) sym = (unsigned char)part[0];
    *key = XKeysymToKeycode(dpy, sym);
    if (!*key) return 0;
    // Upper-case letters and shifted punctuation need Shift.
    if (XkbKeycodeToKeysym(dpy, *key, 0, 0) != sym && XkbKeycodeToKeysym(dpy, *key, 0, 1) == sym)
        mods[(*mod_count)++] = XKeysymToKeycode(dpy, XK_Shift_L);
    return 1;
}

// Presses KEY (with its modifiers) and returns the press time; release_key() lets go.
static KeyCode held_mods[4], held_key;
static int held_count;
static double press_key(const char* spec) {
    if (!parse_key(spec, held_mods, &held_count, &held_key)) fail("unknown key");
    for (int i = 0; i < held_count; ++i) XTestFakeKeyEvent(dpy, held_mods[i], True, 0);
    if (held_count) XSync(dpy, False);
    double at = now_ms();
    XTestFakeKeyEvent(dpy, held_key, True, 0);
    XFlush(dpy);
    return at;
}
static void release_key(void) {
    XTestFakeKeyEvent(dpy, held_key, False, 0);
    for (int i = held_count; i-- > 0;) XTestFakeKeyEvent(dpy, held_mods[i], False, 0);
    XSync(dpy, False);
}

static void timed_key(const char* label, const char* spec) {
    wait_idle(120);
    reset_damage();
    double at = press_key(spec);
    double ms = wait_drawing(at);
    release_key();
    printf("%s %.2f\n", label, ms);
    fflush(stdout);
}

// Pixels of the window whose channels differ by more than a grey's (syntax colours do).
static long colourful_pixels(void) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    XImage* image = XGetImage(dpy, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    long count = 0;
    for (int y = 0; y < a.height; y += 2) {
        for (int x = 0; x < a.width; x += 2) {
            unsigned long p = XGetPixel(image, x, y);
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
            int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
            count += hi - lo > 48;
        }
    }
    XDestroyImage(image);
    return count;
}

static void save_shot(const char* path) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    XImage* image = XGetImage(dpy, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    FILE* out = fopen(path, "wb");
    if (!image || !out) fail("cannot save the picture");
    fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            fwrite(rgb, 1, 3, out);
        }
    }
    fclose(out);
    XDestroyImage(image);
}

static void coloured(const char* label, const char* spec) {
    enum { kMax = 512 };
    static double times[kMax];
    static long colours[kMax];
    int n = 0;
    wait_idle(300);
    reset_damage();
    double at = press_key(spec);
    release_key();
    XEvent event;
    double quiet_until = now_ms() + 1500;
    while (n < kMax && next_event(&event, quiet_until < at + 5000 ? quiet_until : at + 5000)) {
        if (!is_our_damage(&event)) continue;
        times[n] = now_ms() - at;
        XDamageSubtract(dpy, damage, None, None);
        colours[n++] = colourful_pixels();
        quiet_until = now_ms() + 1500;
    }
    if (n == 0) fail("no drawing after the key");
    for (int i = 0; i < n; ++i) {
        if (colours[i] * 10 >= colours[n - 1] * 9) {
            printf("%s %.2f\n", label, times[i]);
            fflush(stdout);
            return;
        }
    }
}

static void run_step(char* step) {
    char* words[64];
    int count = 0;
    for (char* w = strtok(step, " "); w && count < 64; w = strtok(NULL, " ")) words[count++] = w;
    if (count == 0) return;
    const char* op = words[0];
    if (!strcmp(op, "idle") && count == 2) {
        wait_idle(atoi(words[1]));
    } else if (!strcmp(op, "sleep") && count == 2) {
        usleep(atoi(words[1]) * 1000);
    } else if (!strcmp(op, "key") && count == 2) {
        press_key(words[1]);
        release_key();
    } else if (!strcmp(op, "type") && count == 2) {
        for (const char* c = words[1]; *c; ++c) {
            char one[2] = {*c, 0};
            press_key(one);
            release_key();
        }
    } else if (!strcmp(op, "time") && count >= 3) {
        for (int i = 2; i < count; ++i) timed_key(words[1], words[i]);
    } else if (!strcmp(op, "chars") && count == 3) {
        for (const char* c = words[2]; *c; ++c) {
            char one[2] = {*c, 0};
            timed_key(words[1], one);
        }
    } else if (!strcmp(op, "shot") && count == 2) {
        save_shot(words[1]);
    } else if (!strcmp(op, "coloured") && count == 3) {
        coloured(words[1], words[2]);
    } else {
        fail("unknown step");
    }
}

int main(int argc, char** argv) {
    if (argc < 4 || strcmp(argv[2], "--")) fail("usage: window_probe COMMANDS -- PROGRAM ARGS...");
    dpy = XOpenDisplay(NULL);
    if (!dpy) fail("no display");
    int error_base, major, minor;
    if (!XDamageQueryExtension(dpy, &damage_event, &error_base) || !XTestQueryExtension(dpy, &error_base, &error_base, &major, &minor))
        fail("the display lacks XDamage or XTest");
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    double start = now_ms();
    child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    // Damage on every new top-level window until one of the program's draws.
    XEvent event;
    while (!window) {
        if (!next_event(&event, start + 30000)) fail("no window drew within 30 s");
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XDamageCreate(dpy, event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == damage_event + XDamageNotify) {
            const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&event;
            if (window_pid(d->drawable) == child) {
                printf("first_frame %.2f\n", now_ms() - start);
                fflush(stdout);
                window = d->drawable;
                // From now on every drawn rectangle, to see where it lands.
                XDamageDestroy(dpy, d->damage);
                damage = XDamageCreate(dpy, window, XDamageReportRawRectangles);
                XWindowAttributes a;
                XGetWindowAttributes(dpy, window, &a);
                counted_left = a.width * 3 / 10;
            }
        }
    }
    XSelectInput(dpy, root, NoEventMask);
    wait_idle(300);
    focus_window();
    for (char *rest = argv[1], *step; (step = strsep(&rest, ";"));) run_step(step);

    // Edited files would hold a polite exit in a save dialog.
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    return 0;
}
