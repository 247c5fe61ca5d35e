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
        $("closing").hidden = false;
        $("again").focus();
    };

    async function start() {
        if (running) return;
        running = true;
        Object.assign(run, { startedAt: performance.now(), firstFrameAt: 0, frames: 0, exitCode: null });
        run.runs++;
        $("title").hidden = true;
        $("closing").hidden = true;
        // Without Web Audio the presentation says so itself and runs silent.
        await QuillfenPlatform.sound.prepare(44100);
        const module = await QuillfenModule({
            platform: QuillfenPlatform,
            wasmBinary: await QuillfenPlatform.wasmBinary(),
            canvas,
            preRun: [
                (m) => {
                    if (QuillfenPlatform.options.testClock) m.ENV.QUILLFEN_TEST_CLOCK = QuillfenPlatform.options.testClock;
                },
            ],
        });
        // A fresh instance for every run: the presentation starts from
        // nothing, as a program does. Its end unwinds the instance with an
        // ExitStatus: that is the end of the run, not an error.
        module.ccall("main", "number", ["number", "number"], [0, 0], { async: true }).catch((error) => {
            if (!(error && error.name === "ExitStatus")) throw error;
        });
    }

    $("title").addEventListener("click", start);
    window.addEventListener("keydown", (event) => {
        if (!$("title").hidden && event.key !== "Escape") start();
    });
    $("again").addEventListener("click", start);

    window.quillfenPresentation = run;
})();
