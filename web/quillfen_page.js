// quillfen.html: the presentation over the whole window, started by a
// click or a key (browsers start sound only then), ended by Escape with a
// closing screen that offers to watch again (a page cannot close itself).
"use strict";

(() => {
    const $ = (id) => document.getElementById(id);
    const canvas = $("canvas");
    // For tests and budgets: when the run started and how its frames went.
    const run = { startedAt: 0, firstFrameAt: 0, frames: 0, exitCode: null, runs: 0 };
    let running = false;

    QuillfenPlatform.framePresented = () => {
        if (run.frames++ === 0) run.firstFrameAt = performance.now();
    };

    QuillfenPlatform.runEnded = (module, code) => {
        running = false;
        run.exitCode = code;
        $("sound-stopped").hidden = true;
        $("closing").hidden = false;
        $("again").focus();
    };

    // The title says why the presentation does not run: a browser that
    // lacks what it needs is told before it tries, a failure on the way
    // after, and a click tries again.
    function showProblem(text, hint) {
        $("problem").textContent = text;
        $("problem").hidden = !text;
        $("start-hint").hidden = !hint;
        if (text) {
            $("closing").hidden = true;
            $("title").hidden = false;
        }
    }

    function failed(what, error) {
        running = false;
        $("sound-stopped").hidden = true;
        console.warn("quillfen: " + what + ": " + error);
        showProblem("The presentation " + what + ": " + QuillfenPlatform.reason(error) + ". Click to try again.", false);
    }

    async function start() {
        if (running) return;
        const lacks = QuillfenPlatform.lacking({ webgl2: true });
        if (lacks) {
            showProblem(lacks, false);
            return;
        }
        running = true;
        Object.assign(run, { startedAt: performance.now(), firstFrameAt: 0, frames: 0, exitCode: null });
        run.runs++;
        let module;
        try {
            // Without Web Audio the presentation says so itself and runs silent.
            await QuillfenPlatform.sound.prepare(44100);
            module = await QuillfenModule({
                platform: QuillfenPlatform,
                wasmBinary: await QuillfenPlatform.wasmBinary(),
                canvas,
                preRun: [
                    (m) => {
                        if (QuillfenPlatform.options.testClock) m.ENV.QUILLFEN_TEST_CLOCK = QuillfenPlatform.options.testClock;
                    },
                ],
            });
        } catch (error) {
            failed("did not start", error);
            return;
        }
        showProblem("", true);
        $("title").hidden = true;
        $("closing").hidden = true;
        // A fresh instance for every run: the presentation starts from
        // nothing, as a program does. Its end unwinds the instance with an
        // ExitStatus: that is the end of the run, not an error.
        module.ccall("main", "number", ["number", "number"], [0, 0], { async: true }).catch((error) => {
            if (!(error && error.name === "ExitStatus")) failed("stopped", error);
        });
    }

    // The browser stopped the sound by itself (another device took it, a
    // phone call): the run goes on, and a click or a key (which a browser
    // wants before it starts sound again) brings the sound back.
    QuillfenPlatform.sound.stopped = () => {
        if (running) $("sound-stopped").hidden = false;
    };
    function soundBack() {
        if ($("sound-stopped").hidden) return false;
        $("sound-stopped").hidden = true;
        QuillfenPlatform.sound.pause(false);
        return true;
    }

    $("title").addEventListener("click", start);
    window.addEventListener("click", soundBack);
    window.addEventListener("keydown", (event) => {
        if (event.key !== "Escape" && soundBack()) return;
        if (!$("title").hidden && event.key !== "Escape") start();
    });
    $("again").addEventListener("click", start);
    showProblem(QuillfenPlatform.lacking({ webgl2: true }), !QuillfenPlatform.lacking({ webgl2: true }));

    window.quillfenPresentation = run;
})();
