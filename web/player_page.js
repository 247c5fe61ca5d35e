// player.html: opens XM files from the machine (they never leave the page)
// and plays them through the module player in WebAssembly.
"use strict";

(() => {
    const rate = 44100;
    const $ = (id) => document.getElementById(id);
    let module = null;
    let song = null; // the description of the song loaded
    let soundOn = false;
    const muted = new Set();
    // Profiles as the library numbers them. Files open in the one last
    // chosen for a file (the tracker's at first), the built-in song in exact,
    // as the presentation plays it.
    const exact = 0;
    const tracker = 1;
    let fileProfile = tracker;
    let builtIn = false;
    // The largest file the page opens. The library takes up to 2 GiB, but the
    // page's WebAssembly memory (2 GiB at most, less on a phone) holds a song
    // about four times over while it loads: the bytes handed in, the copy
    // kept for the profile switch and the samples at 16 bits, next to the
    // song playing. Songs in the wild stay well below this.
    const mostMiB = 64;
    const mostBytes = mostMiB * 1024 * 1024;

    function call(name, ...args) {
        return module["_" + name](...args);
    }

    function json(name, ...args) {
        return JSON.parse(module.UTF8ToString(call(name, ...args)));
    }

    function clock(seconds) {
        const whole = Math.max(0, Math.floor(seconds));
        return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0") + "." + Math.floor((seconds * 10) % 10);
    }

    function refuse(text) {
        $("refusal").textContent = text;
    }

    // Why nothing is heard, when nothing is: it stays until sound plays.
    function soundNote(text) {
        $("sound-note").textContent = text;
    }

    // A file's size for a reader, rounded up: a file a byte over the limit is not "64.0 MiB".
    function size(bytes) {
        if (bytes < 1024 * 1024) return Math.ceil(bytes / 1024) + " KiB";
        return (Math.ceil((bytes / (1024 * 1024)) * 10) / 10).toFixed(1) + " MiB";
    }

    async function openFile(file) {
        if (file.size > mostBytes) {
            refuse(file.name + ": too large to open here (" + size(file.size) + "; this page opens XM files up to " +
                mostMiB + " MiB)");
            return;
        }
        let bytes;
        try {
            bytes = new Uint8Array(await file.arrayBuffer());
        } catch (error) {
            refuse(file.name + ": the browser did not read it (" + QuillfenPlatform.reason(error) + ")");
            return;
        }
        loadBytes(bytes, file.name);
    }

    // Bytes of a file, into the module's memory and through the loader.
    function loadBytes(bytes, label) {
        const at = call("malloc", Math.max(1, bytes.length));
        if (!at) {
            refuse(label + ": not enough memory left to open it (" + size(bytes.length) + ")");
            return false;
        }
        module.HEAPU8.set(bytes, at);
        const loaded = call("qfw_load", at, bytes.length, fileProfile);
        call("free", at);
        if (!loaded) {
            refuse(label + ": " + module.UTF8ToString(call("qfw_refusal")));
            return false;
        }
        builtIn = false;
        started(label);
        return true;
    }

    // The song playing, again in the other profile, on from the time heard,
    // with the same channels muted and paused if it was. When it does not
    // load again, the one before plays on, and the menu goes back to it.
    function switchProfile(profile) {
        if (!song) return;
        const view = json("qfw_view_json");
        const wasMuted = [...muted];
        if (!call("qfw_reload", profile)) {
            const why = module.UTF8ToString(call("qfw_refusal"));
            refuse(song.label + ": it did not load in the " + (profile === exact ? "exact" : "tracker") + " profile" +
                (why ? " (" + why + ")" : "") + "; it plays on as before");
            $("profile").value = String(profileOf(song));
            return;
        }
        if (!builtIn) fileProfile = profile;
        started(song.label, view.paused);
        wasMuted.forEach((c) => toggleMute(c, $("channels").children[c]));
        call("qfw_seek_seconds", Math.min(view.frame / rate, song.seconds));
    }

    function profileOf(described) {
        return described.profile === "exact" ? exact : tracker;
    }

    function started(label, paused = false) {
        refuse("");
        song = json("qfw_info_json");
        song.label = label;
        $("profile").value = String(profileOf(song));
        muted.clear();
        shownPattern = -1;
        describe();
        if (!soundOn) return;
        if (call("qfw_play", paused ? 1 : 0)) soundNote("");
        else soundNote("The sound device did not open: the song shows here, but does not play.");
    }

    function describe() {
        $("song-title").textContent = song.title || song.label;
        $("song-meta").textContent =
            (song.tracker || "unknown tracker") + " \u00b7 " + song.channels + " channels \u00b7 " + song.orders +
            " orders \u00b7 " + song.patterns + " patterns \u00b7 " + clock(song.seconds) + (song.endless ? " (endless)" : "") +
            " \u00b7 " + song.profile + " profile";
        const lines = [];
        song.instruments.forEach((instrument, i) => {
            lines.push(String(i + 1).padStart(3) + "  " + instrument.name);
            instrument.samples.forEach((name, s) => {
                if (name) lines.push("       " + String(s).padStart(2) + "  " + name);
            });
        });
        $("names").textContent = lines.join("\n");
        const channels = $("channels");
        channels.textContent = "";
        for (let c = 0; c < song.channels; ++c) {
            const channel = document.createElement("div");
            channel.className = "channel";
            channel.title = "channel " + (c + 1) + ": click to mute";
            channel.innerHTML = '<div class="level"></div><span>' + (c + 1) + "</span>";
            channel.addEventListener("click", () => toggleMute(c, channel));
            channels.appendChild(channel);
        }
    }

    function toggleMute(c, element) {
        const mute = !muted.has(c);
        if (mute) muted.add(c);
        else muted.delete(c);
        element.classList.toggle("muted", mute);
        call("qfw_mute", c, mute ? 1 : 0);
    }

    // The view while a sound device has the song; null while none does (no
    // song, or no sound), when the controls have nothing to move.
    function playingView() {
        if (!song) return null;
        const view = json("qfw_view_json");
        return view.playing ? view : null;
    }

    function togglePause() {
        const view = playingView();
        if (!view) return;
        if (view.paused) soundNote("");
        call("qfw_pause", view.paused ? 0 : 1);
    }

    function step(by) {
        if (playingView()) call("qfw_step_order", by);
    }

    function skip(seconds) {
        const view = playingView();
        if (view) call("qfw_seek_seconds", Math.min(Math.max(0, view.seconds + seconds), song.seconds));
    }

    function stop() {
        if (playingView()) call("qfw_pause", 1);
    }

    // The browser stopped the sound by itself: the song pauses where it
    // was heard, and the page says so, so that Play (a click or a key, which
    // a browser wants before it starts sound again) plays on.
    function stoppedByBrowser(state) {
        const view = playingView();
        if (!view || view.paused) return;
        call("qfw_pause", 1);
        soundNote("The browser stopped the sound (" + state + "; another program or device may have taken it). " +
            "Play or space plays on.");
    }

    // The controls say what the sound does, and move nothing while no sound device has the song.
    function showControls(view) {
        const playing = Boolean(song && view && view.playing);
        for (const id of ["play", "previous", "next", "slider"]) $(id).disabled = !playing;
        const label = playing && !view.paused ? "Pause" : "Play";
        if ($("play").textContent !== label) $("play").textContent = label;
    }

    // The tracker view: the heard pattern's rows, the heard row in the middle.
    let shownPattern = -1;
    let patternRows = [];
    let shownRow = -1;
    const visibleRows = 17;
    function showRows(view) {
        if (view.pattern !== shownPattern) {
            shownPattern = view.pattern;
            patternRows = json("qfw_pattern_json", view.pattern).rows.map(
                (cells, row) => String(row).padStart(3, " ") + "|" + cells.join("|") + "|"
            );
            shownRow = -1;
        }
        if (view.row === shownRow) return;
        shownRow = view.row;
        const rows = $("rows");
        rows.textContent = "";
        const half = Math.floor(visibleRows / 2);
        for (let r = view.row - half; r <= view.row + half; ++r) {
            const line = document.createElement("div");
            line.textContent = r >= 0 && r < patternRows.length ? patternRows[r] : " ";
            if (r === view.row) line.className = "now";
            rows.appendChild(line);
        }
    }

    // A meter on a decibel scale, as quillfen-xm play's: -36 dB and below empty, full scale full.
    function showLevels(view) {
        const levels = $("channels").querySelectorAll(".level");
        levels.forEach((level, c) => {
            const value = view.levels[c] || 0;
            const db = value > 0 ? 20 * Math.log10(value) : -36;
            level.style.height = Math.round(100 * Math.min(1, Math.max(0, (db + 36) / 36))) + "%";
        });
    }

    function showView() {
        if (!song) return;
        const view = json("qfw_view_json");
        showControls(view);
        $("time").textContent = clock(view.seconds) + " / " + clock(song.seconds);
        const state = !view.playing ? "  (silent)" : view.ended ? "  (ended)" : view.paused ? "  (paused)" : "";
        $("position").textContent =
            "order " + view.order + "  pattern " + view.pattern + "  row " + view.row + "  speed " + view.speed +
            "  tempo " + view.tempo + state;
        if (!sliding) $("slider").value = String(Math.round((1000 * view.seconds) / Math.max(song.seconds, 0.001)));
        showRows(view);
        showLevels(view);
    }

    function frame() {
        call("qfw_poll");
        showView();
        requestAnimationFrame(frame);
    }

    let sliding = false;

    function wire() {
        $("file").addEventListener("change", async (event) => {
            const file = event.target.files[0];
            event.target.value = "";
            if (file) await openFile(file);
        });
        const drop = $("drop");
        document.addEventListener("dragover", (event) => {
            event.preventDefault();
            drop.classList.add("over");
        });
        document.addEventListener("dragleave", () => drop.classList.remove("over"));
        document.addEventListener("drop", async (event) => {
            event.preventDefault();
            drop.classList.remove("over");
            const file = event.dataTransfer.files[0];
            if (file) await openFile(file);
        });
        $("embedded").addEventListener("click", () => {
            if (call("qfw_load_embedded", exact)) {
                builtIn = true;
                started("built-in song");
            }
        });
        $("profile").addEventListener("change", () => switchProfile(Number($("profile").value)));
        $("play").addEventListener("click", togglePause);
        $("previous").addEventListener("click", () => step(-1));
        $("next").addEventListener("click", () => step(1));
        $("slider").addEventListener("input", () => (sliding = true));
        $("slider").addEventListener("change", () => {
            sliding = false;
            if (playingView()) call("qfw_seek_seconds", (Number($("slider").value) / 1000) * song.seconds);
        });
        // The keys of quillfen-xm play (apps/quillfen-xm/play_keys.cpp), as
        // its manual gives them: up goes back, down on, as a tracker's rows run down the screen.
        window.addEventListener("keydown", (event) => {
            const target = event.target || {};
            if ((target.tagName === "INPUT" && target.type !== "range") || target.tagName === "SELECT") return;
            const channel = "1234567890".indexOf(event.key);
            if (event.key === " ") togglePause();
            else if (event.key === "ArrowLeft") step(-1);
            else if (event.key === "ArrowRight") step(1);
            else if (event.key === "ArrowUp" || event.key === "," || event.key === "<") skip(-10);
            else if (event.key === "ArrowDown" || event.key === "." || event.key === ">") skip(10);
            else if (channel >= 0 && song && channel < song.channels) {
                toggleMute(channel, $("channels").children[channel]);
            } else if (event.key === "q" || event.key === "Q") stop();
            else return;
            event.preventDefault();
        });
    }

    // The title says why the player does not start: a browser that lacks
    // what it needs is told before it tries, a failure on the way after.
    function showProblem(text, hint) {
        $("problem").textContent = text;
        $("problem").hidden = !text;
        $("start-hint").hidden = !hint;
    }

    let starting = false;
    async function start() {
        if (starting || module) return;
        const lacks = QuillfenPlatform.lacking();
        if (lacks) {
            showProblem(lacks, false);
            return;
        }
        starting = true;
        showProblem("", true);
        let made = null;
        try {
            soundOn = await QuillfenPlatform.sound.prepare(rate);
            made = await QuillfenPlayerModule({ platform: QuillfenPlatform, wasmBinary: await QuillfenPlatform.wasmBinary() });
        } catch (error) {
            console.warn("quillfen: the player did not start: " + error);
            showProblem("The player did not start: " + QuillfenPlatform.reason(error) + ". Click to try again.", false);
            return;
        } finally {
            starting = false;
        }
        module = made;
        $("title").hidden = true;
        $("player").hidden = false;
        if (!soundOn) {
            soundNote("No sound: " + QuillfenPlatform.sound.refused + ". Songs still open and show here, but do not play.");
        }
        QuillfenPlatform.sound.stopped = stoppedByBrowser;
        wire();
        // The page keeps the sound a ring ahead on a timer too: a hidden tab
        // gets no frames, and its timers come about once a second.
        setInterval(() => call("qfw_poll"), 5);
        requestAnimationFrame(frame);
    }

    // Browsers start sound only after a click or a key.
    $("title").addEventListener("click", start);
    window.addEventListener("keydown", () => {
        if (!module) start();
    });
    showProblem(QuillfenPlatform.lacking(), !QuillfenPlatform.lacking());

    // For tests and the curious: what the page shows, as data, and the
    // module itself (a test stands in for its functions to fail them).
    window.quillfenPlayer = {
        song: () => song,
        view: () => (song ? json("qfw_view_json") : null),
        module: () => module,
    };
})();
