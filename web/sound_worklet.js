// The sound device's far end: plays the 16-bit stereo frames the page hands
// it, in order, and reports how many it has played. Without shared memory
// the page cannot read the worklet's state, so the count travels back as a
// message; a reset's generation number lets the page ignore counts that
// were already on their way when it reset.
class QuillfenSoundOutput extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = [];
        this.offset = 0; // frames of queue[0] already played
        this.played = 0;
        this.generation = 0;
        this.quanta = 0;
        // Quanta that found the queue run dry after sound began: a gap heard.
        this.underruns = 0;
        this.holding = false; // paused: silence, and the position stays
        this.port.onmessage = (event) => this.receive(event.data);
    }

    receive(message) {
        if (message.reset !== undefined) {
            this.queue = [];
            this.offset = 0;
            this.played = 0;
            this.underruns = 0;
            this.generation = message.reset;
            this.report();
        }
        if (message.hold !== undefined) this.holding = message.hold;
        if (message.pcm) this.queue.push(message.pcm);
    }

    report() {
        this.port.postMessage({ played: this.played, underruns: this.underruns, generation: this.generation });
    }

    process(inputs, outputs) {
        const left = outputs[0][0];
        const right = outputs[0][1] || outputs[0][0];
        let frame = 0;
        while (!this.holding && frame < left.length && this.queue.length > 0) {
            const pcm = this.queue[0];
            const frames = pcm.length >> 1;
            const take = Math.min(frames - this.offset, left.length - frame);
            for (let i = 0; i < take; ++i) {
                const at = (this.offset + i) << 1;
                left[frame + i] = pcm[at] / 32768;
                right[frame + i] = pcm[at + 1] / 32768;
            }
            frame += take;
            this.offset += take;
            this.played += take;
            if (this.offset === frames) {
                this.queue.shift();
                this.offset = 0;
            }
        }
        // Nothing handed over (yet): silence, and the position stays where it is.
        if (!this.holding && frame < left.length && this.played > 0) this.underruns++;
        left.fill(0, frame);
        if (right !== left) right.fill(0, frame);
        // About every 12 ms at 44100 Hz: the page polls no faster than that.
        if (++this.quanta % 4 === 0) this.report();
        return true;
    }
}

registerProcessor("quillfen-sound-output", QuillfenSoundOutput);
