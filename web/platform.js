// What both pages give their WebAssembly: the sound device on an
// AudioWorklet, the frame and timer waits, keys, the canvas size, message
// text and the end of a run. The C++ side reaches it as Module.platform.
"use strict";

const QuillfenPlatform = (() => {
    const query = new URLSearchParams(location.search);
    // Test hooks, all off unless the page's address asks for them:
    //   record-sound   keeps every frame handed to the worklet (sound.recorded())
    //   no-sound       acts as a browser that refuses Web Audio
    //   test-clock=FPS,SEED,FRAME  holds the counter as QUILLFEN_TEST_CLOCK does
    const options = {
        recordSound: query.has("record-sound"),
        noSound: query.has("no-sound"),
        testClock: query.get("test-clock") || "",
    };

    // How long the page waits for a change of the sound that the browser holds back.
    function moment() {
        return new Promise((resolve) => setTimeout(resolve, 1000));
    }

    // The device: one AudioContext for the page's life (a browser lets a page
    // start sound only from a click or key, so it is made on the first one),
    // one worklet node while a device is open.
    const sound = {
        context: null,
        node: null,
        refused: "",
        generation: 0,
        played: 0,
        underruns: 0,
        recording: [],
        recordingResets: [],
        asked: "running", // what the page last asked of the context
        changing: 0, // changes asked for and not yet settled
        pausing: Promise.resolve(),
        stopped: null, // the page's: called with the state when the browser stops the sound

        // Called from the click that starts a page; true when sound can play.
        async prepare(rate) {
            if (this.context) return true;
            let context = null;
            try {
                if (options.noSound) throw new Error("Web Audio refused (no-sound)");
                const Context = window.AudioContext || window.webkitAudioContext;
                if (!Context) throw new Error("this browser has no Web Audio");
                context = new Context({ sampleRate: rate, latencyHint: "playback" });
                if (!context.audioWorklet) throw new Error("this browser has no AudioWorklet");
                // From a page on disk a worklet module loads from a data: URL, not from a blob: one.
                const source = document.getElementById("sound-worklet").textContent;
                await context.audioWorklet.addModule("data:text/javascript;base64," + btoa(source));
                // A page that has had no click or key yet gets its resume held
                // until one comes: it goes on after a moment with the context
                // suspended, which follow() then reports, rather than wait forever.
                await Promise.race([context.resume(), moment()]);
                this.context = context;
                this.asked = "running";
                context.onstatechange = () => this.follow();
                return true;
            } catch (error) {
                // A context left open holds the device (and browsers allow a page only a few).
                if (context) context.close().catch(() => {});
                this.refused = String(error && error.message ? error.message : error);
                console.info("quillfen: no sound: " + this.refused);
                return false;
            }
        },

        rate() {
            return this.context ? this.context.sampleRate : 0;
        },

        open() {
            if (!this.context) return false;
            this.close();
            this.node = new AudioWorkletNode(this.context, "quillfen-sound-output", {
                numberOfInputs: 0,
                numberOfOutputs: 1,
                outputChannelCount: [2],
            });
            this.node.port.onmessage = (event) => {
                if (event.data.generation !== this.generation) return;
                this.played = event.data.played;
                this.underruns = event.data.underruns;
            };
            this.node.connect(this.context.destination);
            if (this.asked === "suspended") this.node.port.postMessage({ hold: true });
            this.reset();
            return true;
        },

        // Hands frames [at, at + frames) of the wasm memory's 16-bit view over.
        write(heap16, at, frames) {
            if (!this.node || frames <= 0) return;
            const pcm = heap16.slice(at, at + 2 * frames);
            if (options.recordSound) this.recording.push(pcm.slice());
            this.node.port.postMessage({ pcm }, [pcm.buffer]);
        },

        reset() {
            this.played = 0;
            this.underruns = 0;
            if (options.recordSound) this.recordingResets.push(this.recording.length);
            if (this.node) this.node.port.postMessage({ reset: ++this.generation });
        },

        // The worklet holds at once, whatever the context does: a suspend the
        // browser refuses leaves it running, and it would play the ring out.
        // The context's changes (which save the machine's power) each wait
        // for the one before: a resume and a suspend asked for in one breath
        // would otherwise race, and the context can end up stopped while it
        // says it runs. A change the browser refuses is let go, so that the
        // next one still happens, and so is one it holds (a resume on a page
        // that has had no click or key yet) after a moment; whether sound
        // plays after it is what follow() looks at.
        pause(paused) {
            if (!this.context) return;
            const context = this.context;
            this.asked = paused ? "suspended" : "running";
            if (this.node) this.node.port.postMessage({ hold: paused });
            ++this.changing;
            this.pausing = this.pausing
                .then(() => Promise.race([paused ? context.suspend() : context.resume(), moment()]))
                .catch((error) => {
                    console.warn("quillfen: the sound did not " + (paused ? "pause" : "play on") + ": " + error);
                })
                .then(() => {
                    --this.changing;
                    this.follow();
                });
        },

        // The browser stops a running context by itself (another device took
        // the sound, a phone call, a tab in the background on a phone): the
        // page hears of it through stopped(state), so that it stops saying it
        // plays. Judged only once every change asked for has settled, since
        // the context's state passes through others on the way.
        follow() {
            const context = this.context;
            if (!context || this.changing > 0) return;
            if (this.asked === "running" && context.state !== "running" && this.stopped) this.stopped(context.state);
        },

        close() {
            if (!this.node) return;
            this.node.port.onmessage = null;
            this.node.disconnect();
            this.node = null;
            this.played = 0;
        },

        // For the sound tests: the first frames handed over (after the last
        // reset, when asked), as base64 of little-endian 16-bit samples.
        recorded(frames, afterLastReset) {
            const samples = new Int16Array(2 * frames);
            let filled = 0;
            const from = afterLastReset && this.recordingResets.length ? this.recordingResets[this.recordingResets.length - 1] : 0;
            for (const pcm of this.recording.slice(from)) {
                if (filled >= samples.length) break;
                const take = Math.min(pcm.length, samples.length - filled);
                samples.set(pcm.subarray(0, take), filled);
                filled += take;
            }
            const bytes = new Uint8Array(samples.buffer, 0, filled * 2);
            let text = "";
            for (let i = 0; i < bytes.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            return btoa(text);
        },
    };

    // Resolves 1 at the browser's next frame, 0 when timeoutMs pass first
    // (a hidden tab gets no frames, and its timers come about once a second).
    function waitFrame(timeoutMs) {
        return new Promise((resolve) => {
            let done = false;
            const finish = (value) => {
                if (done) return;
                done = true;
                cancelAnimationFrame(frame);
                clearTimeout(timer);
                resolve(value);
            };
            const frame = requestAnimationFrame(() => finish(1));
            const timer = setTimeout(() => finish(0), Math.max(0, timeoutMs));
        });
    }

    // Escape as the presentation asks for it: down now, or pressed since the
    // last question, so a tap shorter than a frame still counts.
    const keys = { escapeDown: false, escapeTapped: false, answering: null };
    window.addEventListener("keydown", (event) => {
        if (keys.answering) {
            if (event.key === "Enter" || event.key === "Escape" || event.key === " ") {
                event.preventDefault();
                keys.answering();
            }
            return;
        }
        if (event.key === "Escape") {
            keys.escapeDown = true;
            keys.escapeTapped = true;
        }
    });
    window.addEventListener("keyup", (event) => {
        if (event.key === "Escape") keys.escapeDown = false;
    });
    window.addEventListener("blur", () => {
        keys.escapeDown = false;
    });

    function escapePressed() {
        const pressed = keys.escapeDown || keys.escapeTapped;
        keys.escapeTapped = false;
        return pressed;
    }

    // A message box: the text on the page until OK, Return or Escape answers it.
    function messageBox() {
        let box = document.getElementById("message");
        if (!box) {
            box = document.createElement("div");
            box.id = "message";
            box.hidden = true;
            box.innerHTML = '<div><p class="text"></p><button>OK</button></div>';
            document.body.appendChild(box);
        }
        return box;
    }

    function showMessage(caption, text) {
        console.info(caption + ": " + text);
        const box = messageBox();
        box.querySelector(".text").textContent = text;
        box.hidden = false;
        const button = box.querySelector("button");
        button.focus();
        return new Promise((resolve) => {
            const answer = () => {
                keys.answering = null;
                button.onclick = null;
                box.hidden = true;
                resolve();
            };
            keys.answering = answer;
            button.onclick = answer;
        });
    }

    // The canvas's backing store at the window's size in device pixels, so
    // the picture is drawn sharp at the screen's pixel ratio.
    function fitCanvas(canvas) {
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
        const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
    }

    // The page's WebAssembly, which it carries gzipped in base64.
    let wasm = null;
    async function wasmBinary() {
        if (!wasm) {
            const text = document.getElementById("wasm").textContent.trim();
            const packed = new Uint8Array(text.length * 3 / 4);
            const bytes = atob(text);
            for (let i = 0; i < bytes.length; ++i) packed[i] = bytes.charCodeAt(i);
            const stream = new Blob([packed.subarray(0, bytes.length)]).stream().pipeThrough(new DecompressionStream("gzip"));
            wasm = await new Response(stream).arrayBuffer();
        }
        return wasm;
    }

    // What a page needs of the browser, asked before it starts: a browser
    // without one of them (Safari before 16.4, Firefox before 113) would
    // otherwise fail halfway, with nothing on the page to say why. The
    // WebAssembly probe is a module of one 128-bit vector instruction, which
    // the pages' own WebAssembly uses throughout.
    const vectorProbe = new Uint8Array([
        0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
    ]);
    function lacking(needs = {}) {
        const missing = [];
        if (typeof WebAssembly !== "object" || !WebAssembly.validate(vectorProbe)) {
            missing.push("run its program (WebAssembly with vector instructions)");
        }
        if (typeof DecompressionStream !== "function") missing.push("unpack its program (DecompressionStream)");
        if (!(window.AudioContext || window.webkitAudioContext) || typeof AudioWorkletNode !== "function") {
            missing.push("play its sound (Web Audio with AudioWorklet)");
        }
        if (needs.webgl2 && typeof WebGL2RenderingContext !== "function") missing.push("draw its pictures (WebGL 2)");
        if (!missing.length) return "";
        const list = missing.length > 1 ? missing.slice(0, -1).join(", ") + " or " + missing[missing.length - 1] : missing[0];
        return (
            "This browser is too old for this page: it cannot " + list + ". " +
            "A newer browser plays it: Chrome or Edge 91, Firefox 113, Safari 16.4 or later."
        );
    }

    // A failure's reason in a sentence (emscripten's aborts say more than a reader needs).
    function reason(error) {
        const text = String(error && error.message ? error.message : error);
        return text.replace(/\. Build with -s ASSERTIONS=1 for more info\.?$/, "").replace(/^Aborted\((.*)\)$/s, "$1");
    }

    return { options, sound, waitFrame, escapePressed, showMessage, fitCanvas, wasmBinary, lacking, reason };
})();
