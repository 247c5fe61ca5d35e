// player.html: opens XM files from the machine (they never leave the page)
// into a queue and plays them one after another through the module player
// in WebAssembly.
"use strict";

(() => {
    const rate = 44100;
    const $ = (id) => document.getElementById(id);
    let module = null;
    let song = null; // the description of the song loaded
    // The sound device: "unasked" until a click or a key lets the page ask
    // for one (browsers start sound only after one), then "asking", then
    // "on" or "refused".
    let sound = "unasked";
    let asking = null;
    // A song loaded while the browser would not start sound yet (a file
    // dropped on a page never clicked): it waits, paused, for a click or a key.
    let waitingForGesture = false;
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

    // The queue: entries { name, bytes (null for the built-in song),
    // title, tracker, seconds, refusal }, in the order they play. `current`
    // is the entry whose song is loaded.
    const queue = [];
    let current = null;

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

    function length(seconds) {
        const whole = Math.max(0, Math.round(seconds));
        return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0");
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

    // ---- The sound device -------------------------------------------------

    // Whether the browser lets the page start sound now: once the page has
    // had a click or a key. Browsers without the question asked say yes,
    // and the platform's start then waits no longer than a moment.
    function soundAllowed() {
        const activation = navigator.userActivation;
        return !activation || activation.hasBeenActive;
    }

    // Asks for the sound device, once; called in a click's or a key's
    // handler before anything else, since some browsers start sound only
    // from within one.
    function askSound() {
        if (sound !== "unasked") return asking || Promise.resolve(sound === "on");
        sound = "asking";
        asking = QuillfenPlatform.sound.prepare(rate).then((on) => {
            sound = on ? "on" : "refused";
            if (!on) {
                soundNote("No sound: " + QuillfenPlatform.sound.refused + ". Songs still open and show here, but do not play.");
            }
            return on;
        });
        return asking;
    }

    // The loaded song to the sound device, from where it stands. Without a
    // device yet, it is asked for when the browser allows, and the song
    // waits for a click or a key when it does not.
    function playLoaded(paused) {
        if (sound === "refused") return;
        if (sound !== "on" && !soundAllowed()) {
            waitingForGesture = true;
            soundNote("The browser lets a page play sound only after a click or a key on it: " +
                "press any key or Play to hear the song.");
            syncSession(true);
            return;
        }
        if (waitingForGesture) {
            waitingForGesture = false;
            soundNote("");
        }
        if (sound === "on") {
            startDevice(paused);
            return;
        }
        const loaded = song;
        askSound().then((on) => {
            if (on && song === loaded && !json("qfw_view_json").playing) startDevice(paused);
        });
    }

    function startDevice(paused) {
        if (!call("qfw_play", paused ? 1 : 0)) {
            soundNote("The sound device did not open: the song shows here, but does not play.");
            return;
        }
        if (!paused) soundNote("");
        // A context the browser has not let run (a start without a click or
        // a key, where the browser could not be asked beforehand) shows as
        // paused with the reason, as a stop by the browser does.
        const context = QuillfenPlatform.sound.context;
        if (!paused && context && context.state !== "running") stoppedByBrowser(context.state);
        syncSession(true);
    }

    // The click or key a waiting song needed: the device is asked for from
    // within it, and the song plays.
    function gestureCame() {
        if (!waitingForGesture) return false;
        if (song) playLoaded(false);
        return true;
    }

    // ---- The queue ---------------------------------------------------------

    async function addFiles(files) {
        const added = [];
        for (const file of files) {
            const entry = { name: file.name, builtIn: false, bytes: null, title: "", tracker: "", seconds: 0, refusal: "",
                reading: true };
            queue.push(entry);
            added.push({ entry, file });
        }
        showQueue();
        for (const { entry, file } of added) {
            await read(entry, file);
            entry.reading = false;
            showQueue();
            if (queue.includes(entry) && !entry.refusal && idle()) startEntry(entry, false);
        }
    }

    // A file's bytes into its entry, and what the queue shows of it; a file
    // the page or the loader refuses keeps its reason.
    async function read(entry, file) {
        if (file.size > mostBytes) {
            refused(entry, file.name + ": too large to open here (" + size(file.size) + "; this page opens XM files up to " +
                mostMiB + " MiB)");
            return;
        }
        try {
            entry.bytes = new Uint8Array(await file.arrayBuffer());
        } catch (error) {
            refused(entry, file.name + ": the browser did not read it (" + QuillfenPlatform.reason(error) + ")");
            return;
        }
        const probed = withBytes(entry, (at, count) => json("qfw_probe_json", at, count, fileProfile));
        if (!probed) return;
        if (probed.refusal !== undefined) {
            refused(entry, entry.name + ": " + probed.refusal);
            return;
        }
        Object.assign(entry, { title: probed.title, tracker: probed.tracker, seconds: probed.seconds });
    }

    // The entry's bytes in the module's memory for the length of use(at, count).
    function withBytes(entry, use) {
        const bytes = entry.bytes;
        const at = call("malloc", Math.max(1, bytes.length));
        if (!at) {
            refused(entry, entry.name + ": not enough memory left to open it (" + size(bytes.length) + ")");
            return null;
        }
        module.HEAPU8.set(bytes, at);
        try {
            return use(at, bytes.length);
        } finally {
            call("free", at);
        }
    }

    function refused(entry, reason) {
        entry.refusal = reason;
        entry.bytes = null;
        refuse(reason);
        showQueue();
    }

    // Nothing to hear: no song, or the one loaded has played to its end.
    function idle() {
        return !song || call("qfw_ended");
    }

    // The entry's song loaded and playing (or paused there); false, with the
    // reason kept in the entry, when it does not load.
    function startEntry(entry, paused) {
        if (entry.refusal || entry.reading) return false;
        const loaded = entry.builtIn
            ? call("qfw_load_embedded", exact)
            : withBytes(entry, (at, count) => call("qfw_load", at, count, fileProfile));
        if (loaded === null) return false;
        if (!loaded) {
            refused(entry, entry.name + ": " + module.UTF8ToString(call("qfw_refusal")));
            return false;
        }
        builtIn = entry.builtIn;
        current = entry;
        started(entry.name, paused);
        Object.assign(entry, { title: song.title, tracker: song.tracker, seconds: song.seconds });
        showQueue();
        return true;
    }

    // From the entry at `from` on, in the direction `by`, the first that
    // loads plays; those that do not are skipped, their reasons kept. A file
    // still being read stops the search: it plays once read, in its turn.
    function playFrom(from, by, paused = false) {
        for (let i = from; i >= 0 && i < queue.length && !queue[i].reading; i += by) {
            if (startEntry(queue[i], paused)) return true;
        }
        return false;
    }

    function nextSong() {
        if (current) playFrom(queue.indexOf(current) + 1, 1);
    }

    // The song before; the first song plays again from its start.
    function previousSong() {
        if (!current || playFrom(queue.indexOf(current) - 1, -1) || gestureCame()) return;
        seekTo(0);
    }

    // At a song's end the next one in the queue plays; after the last the
    // page rests at the end. Checked on the timer too, so that a hidden tab
    // moves on as well.
    let endHandled = null;
    function followEnd() {
        if (!song || endHandled === current || !call("qfw_ended")) return;
        endHandled = current;
        const view = json("qfw_view_json");
        if (!view.paused) nextSong();
        syncSession(true);
    }

    function remove(entry) {
        const at = queue.indexOf(entry);
        if (at < 0) return;
        queue.splice(at, 1);
        if (entry === current) {
            const view = json("qfw_view_json");
            current = null;
            // The song after it takes its place, as it was: playing or paused.
            if (!playFrom(at, 1, view.paused)) unload();
        }
        showQueue();
    }

    function unload() {
        call("qfw_unload");
        song = null;
        current = null;
        builtIn = false;
        muted.clear();
        for (const id of ["song-title", "song-meta", "names", "channels", "rows", "time", "position"]) $(id).textContent = "";
        $("song-title").innerHTML = "&nbsp;";
        $("player").classList.add("empty");
        showControls(null);
        sessionSong();
        syncSession(true);
    }

    function showQueue() {
        const list = $("queue");
        list.textContent = "";
        queue.forEach((entry, i) => {
            const item = document.createElement("li");
            item.className = entry === current ? "current" : entry.refusal ? "refused" : "";
            if (entry === current) item.setAttribute("aria-current", "true");
            const parts = [["number", i + 1 + "."], ["what", entry.title || entry.name]];
            if (entry.refusal) parts.push(["reason", entry.refusal]);
            else {
                if (entry.title && !entry.builtIn) parts.push(["file", entry.name]);
                parts.push(["length", entry.reading ? "\u2026" : length(entry.seconds)]);
            }
            for (const [kind, text] of parts) {
                const span = document.createElement("span");
                span.className = kind;
                span.textContent = text;
                item.appendChild(span);
            }
            const removal = document.createElement("button");
            removal.className = "remove";
            removal.title = "remove from the queue";
            removal.textContent = "\u2715";
            removal.addEventListener("click", (event) => {
                event.stopPropagation();
                remove(entry);
            });
            item.appendChild(removal);
            item.title = entry.refusal ? "not playable: " + entry.refusal : "click to play";
            item.addEventListener("click", () => {
                if (!entry.refusal && !entry.reading) startEntry(entry, false);
            });
            list.appendChild(item);
        });
        $("next-song").disabled = !current || queue.slice(queue.indexOf(current) + 1).every((e) => e.refusal);
        $("previous-song").disabled = !current;
    }

    // ---- The song loaded ---------------------------------------------------

    // The song playing, again in the other profile, on from the time heard,
    // with the same channels muted and paused if it was. When it does not
    // load again, the one before plays on, and the menu goes back to it.
    function switchProfile(profile) {
        // With nothing loaded the menu chooses the profile files open in.
        if (!song) {
            fileProfile = profile;
            return;
        }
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
        syncSession(true);
    }

    // The listener's stereo width, kept for the next visit.
    function savedStereo() {
        try {
            const kept = Number(localStorage.getItem("quillfen.stereo"));
            return localStorage.getItem("quillfen.stereo") !== null && kept >= 0 && kept <= 200 ? kept : 100;
        } catch (e) {
            return 100;  // storage refused (private windows, files opened from disk in some browsers)
        }
    }

    function setStereo(percent) {
        $("stereo").value = String(percent);
        $("stereo-value").textContent = percent + "%";
        call("qfw_set_stereo", percent);
        try {
            localStorage.setItem("quillfen.stereo", String(percent));
        } catch (e) {
            // the choice then lasts this visit only
        }
    }

    function profileOf(described) {
        return described.profile === "exact" ? exact : tracker;
    }

    function started(label, paused = false) {
        refuse("");
        song = json("qfw_info_json");
        song.label = label;
        $("player").classList.remove("empty");
        endHandled = null;
        $("profile").value = String(profileOf(song));
        muted.clear();
        shownPattern = -1;
        describe();
        sessionSong();
        playLoaded(paused);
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
        // Many channels wrap onto several rows: shorter meters keep them in view.
        channels.style.setProperty("--meter", song.channels <= 12 ? "10em" : song.channels <= 20 ? "6em" : "4.5em");
        for (let c = 0; c < song.channels; ++c) {
            const channel = document.createElement("div");
            channel.className = "channel";
            channel.title = "channel " + (c + 1) + ": click to mute";
            channel.innerHTML = '<div class="meter"><div class="level"></div></div><span>' + (c + 1) + "</span>";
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
        if (gestureCame()) return;
        const view = playingView();
        if (!view) return;
        setPaused(!view.paused && !view.ended);
    }

    function setPaused(paused) {
        if (!paused && gestureCame()) return;
        const view = playingView();
        if (!view) return;
        // Past the end of the queue, Play plays the last song again.
        if (!paused && view.ended) {
            soundNote("");
            if (view.paused) call("qfw_pause", 0);
            seekTo(0);
            return;
        }
        if (view.paused === paused) return;
        if (!paused) soundNote("");
        call("qfw_pause", paused ? 1 : 0);
        syncSession(true);
    }

    function step(by) {
        if (!playingView()) return;
        if (call("qfw_step_order", by)) endHandled = null;
        syncSession(true);
    }

    function skip(seconds) {
        const view = playingView();
        if (view) seekTo(view.seconds + seconds);
    }

    function seekTo(seconds) {
        if (!playingView()) return;
        call("qfw_seek_seconds", Math.min(Math.max(0, seconds), song.seconds));
        endHandled = null;
        syncSession(true);
    }

    function stop() {
        setPaused(true);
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
        syncSession(true);
    }

    // The controls say what the sound does, and move nothing while no sound device has the song.
    function showControls(view) {
        const playing = Boolean(song && view && view.playing);
        for (const id of ["previous", "next", "slider"]) $(id).disabled = !playing;
        // A song waiting for a click or a key offers Play: that click is the one.
        $("play").disabled = !playing && !(song && waitingForGesture);
        const label = playing && !view.paused && !view.ended ? "Pause" : "Play";
        if ($("play").textContent !== label) $("play").textContent = label;
    }

    // ---- Media keys, headphones and lock screens -------------------------

    const session = "mediaSession" in navigator ? navigator.mediaSession : null;
    // Browsers hand media keys and lock screens to a page whose media
    // element plays; Web Audio alone does not count. So a few seconds of
    // silence loop in an audio element while a song plays.
    const keeper = $("media-keeper");
    keeper.src = silence(6);
    let sessionSent = { at: 0, position: -1, paused: true, song: null };
    let keeperPlays = false;

    function silence(seconds) {
        const frames = 8000 * seconds;
        const bytes = new Uint8Array(44 + frames);
        const view = new DataView(bytes.buffer);
        const text = (at, word) => [...word].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
        text(0, "RIFF");
        view.setUint32(4, 36 + frames, true);
        text(8, "WAVEfmt ");
        view.setUint32(16, 16, true);
        view.setUint16(20, 1, true); // PCM
        view.setUint16(22, 1, true); // mono
        view.setUint32(24, 8000, true);
        view.setUint32(28, 8000, true);
        view.setUint16(32, 1, true);
        view.setUint16(34, 8, true);
        text(36, "data");
        view.setUint32(40, frames, true);
        bytes.fill(128, 44); // silence in unsigned 8 bits
        let binary = "";
        for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return "data:audio/wav;base64," + btoa(binary);
    }

    function sessionSong() {
        if (!session) return;
        if (!song) {
            session.metadata = null;
            return;
        }
        const described = { title: song.title || song.label, artist: song.tracker || "", album: song.label };
        session.metadata = typeof MediaMetadata === "function" ? new MediaMetadata(described) : described;
    }

    // The state and position the browser shows, sent when they change, and
    // when the time heard has drifted from what the browser counts on from
    // the last position sent (a song held up, a seek).
    function syncSession(now = false) {
        const view = song ? json("qfw_view_json") : null;
        const playing = Boolean(view && view.playing && !view.paused && !view.ended);
        if (!session) return;
        if (playing !== keeperPlays) {
            keeperPlays = playing;
            if (playing) keeper.play().catch(() => {});
            else keeper.pause();
        }
        session.playbackState = !song ? "none" : playing ? "playing" : "paused";
        if (!("setPositionState" in session)) return;
        if (!song || !(song.seconds > 0)) {
            if (sessionSent.song !== null) session.setPositionState();
            sessionSent = { at: 0, position: -1, paused: true, song: null };
            return;
        }
        const clockNow = performance.now() / 1000;
        const expected = sessionSent.position + (sessionSent.paused ? 0 : clockNow - sessionSent.at);
        const position = Math.min(view.seconds, song.seconds);
        if (!now && sessionSent.song === song && sessionSent.paused === !playing && Math.abs(expected - position) < 0.5) return;
        session.setPositionState({ duration: song.seconds, playbackRate: 1, position });
        sessionSent = { at: clockNow, position, paused: !playing, song };
    }

    function wireSession() {
        if (!session) return;
        const actions = {
            play: () => setPaused(false),
            pause: () => setPaused(true),
            nexttrack: nextSong,
            previoustrack: previousSong,
            seekto: (details) => seekTo(details.seekTime),
            seekbackward: (details) => skip(-(details.seekOffset || 10)),
            seekforward: (details) => skip(details.seekOffset || 10),
        };
        for (const [action, handler] of Object.entries(actions)) {
            try {
                session.setActionHandler(action, handler);
            } catch (error) {
                // A browser that does not know the action leaves it to its own controls.
            }
        }
    }

    // ---- The view ------------------------------------------------------------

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
        const state = waitingForGesture ? "  (waiting for a click or a key)" : !view.playing ? "  (silent)" :
            view.ended ? "  (ended)" : view.paused ? "  (paused)" : "";
        $("position").textContent =
            "order " + view.order + "  pattern " + view.pattern + "  row " + view.row + "  speed " + view.speed +
            "  tempo " + view.tempo + state;
        if (!sliding) $("slider").value = String(Math.round((1000 * view.seconds) / Math.max(song.seconds, 0.001)));
        showRows(view);
        showLevels(view);
    }

    function frame() {
        call("qfw_poll");
        followEnd();
        showView();
        syncSession();
        requestAnimationFrame(frame);
    }

    let sliding = false;

    // ---- Wiring ----------------------------------------------------------------

    function wire() {
        // The click on "Open" is the gesture the sound device is asked for in:
        // the file chooser that follows ends it before a file is chosen.
        $("drop").addEventListener("click", () => askSound());
        $("file").addEventListener("change", async (event) => {
            const files = [...event.target.files];
            event.target.value = "";
            if (files.length) await addFiles(files);
        });
        $("embedded").addEventListener("click", () => {
            askSound();
            let entry = queue.find((e) => e.builtIn);
            if (!entry) {
                entry = { name: "built-in song", builtIn: true, bytes: null, title: "", tracker: "", seconds: 0, refusal: "",
                    reading: false };
                queue.push(entry);
            }
            startEntry(entry, false);
        });
        $("profile").addEventListener("change", () => switchProfile(Number($("profile").value)));
        $("stereo").addEventListener("input", () => setStereo(Number($("stereo").value)));
        setStereo(savedStereo());
        $("play").addEventListener("click", togglePause);
        $("previous").addEventListener("click", () => step(-1));
        $("next").addEventListener("click", () => step(1));
        $("previous-song").addEventListener("click", previousSong);
        $("next-song").addEventListener("click", nextSong);
        $("slider").addEventListener("input", () => (sliding = true));
        $("slider").addEventListener("change", () => {
            sliding = false;
            if (playingView()) seekTo((Number($("slider").value) / 1000) * song.seconds);
        });
        // A click anywhere but on a control brings a waiting song in; a
        // control's own click does (Play plays, a queued song plays).
        window.addEventListener("pointerdown", (event) => {
            const target = event.target;
            if (!(target instanceof Element) || !target.closest("button, input, select, label, #queue li, .channel")) {
                gestureCame();
            }
        });
        // The keys of quillfen-xm play (apps/quillfen-xm/play_keys.cpp), as
        // its manual gives them: up goes back, down on, as a tracker's rows run down the screen.
        window.addEventListener("keydown", (event) => {
            const target = event.target || {};
            if ((target.tagName === "INPUT" && target.type !== "range") || target.tagName === "SELECT") return;
            if (event.ctrlKey || event.altKey || event.metaKey) return;
            // A waiting song's key only lets the sound in.
            if (event.key !== "Escape" && gestureCame()) {
                event.preventDefault();
                return;
            }
            const channel = "1234567890".indexOf(event.key);
            if (event.key === " ") togglePause();
            else if (event.key === "ArrowLeft") step(-1);
            else if (event.key === "ArrowRight") step(1);
            else if (event.key === "ArrowUp" || event.key === "," || event.key === "<") skip(-10);
            else if (event.key === "ArrowDown" || event.key === "." || event.key === ">") skip(10);
            else if (channel >= 0 && song && channel < song.channels) {
                toggleMute(channel, $("channels").children[channel]);
            } else if (event.key === "q" || event.key === "Q") stop();
            else if (event.key === "n" || event.key === "N") nextSong();
            else if (event.key === "p" || event.key === "P") previousSong();
            else return;
            event.preventDefault();
        });
        wireSession();
    }

    // The page says in place why the player does not start: a browser that
    // lacks what it needs is told before it tries, a failure on the way
    // after, with a button to try again.
    function showProblem(text, retry) {
        $("problem").textContent = text;
        $("problem-box").hidden = !text;
        $("retry").hidden = !retry;
    }

    function openable(open) {
        $("file").disabled = !open;
        $("embedded").disabled = !open;
        $("drop").classList.toggle("closed", !open);
        $("player").classList.toggle("closed", !open);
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
        showProblem("", false);
        let made = null;
        try {
            made = await QuillfenPlayerModule({ platform: QuillfenPlatform, wasmBinary: await QuillfenPlatform.wasmBinary() });
        } catch (error) {
            console.warn("quillfen: the player did not start: " + error);
            showProblem("The player did not start (" + QuillfenPlatform.reason(error) + "): try again with the button, " +
                "or reload the page.", true);
            return;
        } finally {
            starting = false;
        }
        module = made;
        QuillfenPlatform.sound.stopped = stoppedByBrowser;
        wire();
        openable(true);
        // The page keeps the sound a ring ahead on a timer too: a hidden tab
        // gets no frames, and its timers come about once a second.
        setInterval(() => {
            call("qfw_poll");
            followEnd();
        }, 5);
        requestAnimationFrame(frame);
    }

    $("retry").addEventListener("click", start);
    // Dropped files are the page's even before it can open them: a browser
    // left to itself would leave the page for the file.
    const drop = $("drop");
    document.addEventListener("dragover", (event) => {
        event.preventDefault();
        if (module) drop.classList.add("over");
    });
    document.addEventListener("dragleave", () => drop.classList.remove("over"));
    document.addEventListener("drop", async (event) => {
        event.preventDefault();
        drop.classList.remove("over");
        const files = [...event.dataTransfer.files];
        if (module && files.length) await addFiles(files);
    });
    // Nothing here needs a click: the program loads with the page, and the
    // first file, drop, key or the built-in song's button starts the sound.
    start();

    // For tests and the curious: what the page shows, as data, and the
    // module itself (a test stands in for its functions to fail them).
    window.quillfenPlayer = {
        song: () => song,
        view: () => (song ? json("qfw_view_json") : null),
        module: () => module,
        queue: () => queue.map((e) => ({ name: e.name, title: e.title, seconds: e.seconds, refusal: e.refusal, current: e === current })),
    };
})();
