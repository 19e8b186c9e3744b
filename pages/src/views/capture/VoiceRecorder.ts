// The capture bar's microphone: one recording at a time, in 250 ms slices, at
// most ten minutes, held as bytes with its media type and length until the bar
// saves or drops it.

export type RecorderPhase = "idle" | "starting" | "recording";

export interface Recording {
  bytes: Blob;
  ms: number;
  mime: string;
  url: string; // playable address of the bytes
}

export interface RecorderView {
  phase: RecorderPhase;
  elapsedMs: number;
  recording: Recording | null;
  error: string | null;
}

type RecorderClass = {
  new (stream: MediaStream, options?: MediaRecorderOptions): MediaRecorder;
  isTypeSupported(type: string): boolean;
};

/** What the recorder uses of the page, so tests can hand in fakes. */
export interface RecorderEnv {
  mediaDevices?: Pick<MediaDevices, "getUserMedia">;
  MediaRecorder?: RecorderClass;
  now(): number;
  every(ms: number, tick: () => void): () => void;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
}

export const kPreferredTypes = ["audio/webm;codecs=opus", "audio/webm", "audio/ogg;codecs=opus"] as const;
export const kSliceMs = 250;
export const kTickMs = 200;
export const kLongestMs = 600_000;
export const kFallbackType = "audio/webm";

export const kNoAudioText = "Audio recording is not available on this system";
export const kBlockedText = "Microphone access is blocked for this app";
export const kNoMicrophoneText = "No microphone found";

export function browserRecorderEnv(): RecorderEnv {
  const nav = typeof navigator === "undefined" ? undefined : navigator;
  return {
    mediaDevices: nav?.mediaDevices,
    MediaRecorder: typeof MediaRecorder === "undefined" ? undefined : MediaRecorder,
    now: () => Date.now(),
    every: (ms, tick) => {
      const id = setInterval(tick, ms);
      return () => clearInterval(id);
    },
    createUrl: (blob) => URL.createObjectURL(blob),
    revokeUrl: (url) => URL.revokeObjectURL(url),
  };
}

/** The recorder's error text for a microphone that could not be opened. */
export function microphoneErrorText(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return kBlockedText;
  if (name === "NotFoundError" || name === "OverconstrainedError") return kNoMicrophoneText;
  const message = (error as { message?: unknown } | null)?.message;
  return `Could not start recording (${typeof message === "string" && message ? message : String(error)})`;
}

export function preferredType(recorder: RecorderClass): string | undefined {
  return kPreferredTypes.find((type) => {
    try {
      return recorder.isTypeSupported(type);
    } catch {
      return false;
    }
  });
}

export class VoiceRecorder {
  #env: RecorderEnv;
  #onChange: (view: RecorderView) => void;
  #setSticky: (sticky: boolean) => void;
  #view: RecorderView = { phase: "idle", elapsedMs: 0, recording: null, error: null };
  #stream: MediaStream | null = null;
  #recorder: MediaRecorder | null = null;
  #chunks: Blob[] = [];
  #startedAt = 0;
  #stopTicking: (() => void) | null = null;
  #cancelled = false;
  #stopped: Promise<void> | null = null;

  constructor(env: RecorderEnv, onChange: (view: RecorderView) => void, setSticky: (sticky: boolean) => void) {
    this.#env = env;
    this.#onChange = onChange;
    this.#setSticky = setSticky;
  }

  get view(): RecorderView {
    return this.#view;
  }

  #set(patch: Partial<RecorderView>): void {
    this.#view = { ...this.#view, ...patch };
    this.#onChange(this.#view);
  }

  async start(): Promise<void> {
    if (this.#view.phase !== "idle") return;
    const { mediaDevices, MediaRecorder: Recorder } = this.#env;
    if (!mediaDevices?.getUserMedia || !Recorder) {
      this.#set({ error: kNoAudioText });
      return;
    }
    this.discard();
    this.#cancelled = false;
    this.#set({ phase: "starting", elapsedMs: 0, error: null });
    this.#setSticky(true);
    let stream: MediaStream;
    try {
      stream = await mediaDevices.getUserMedia({ audio: true, video: false });
    } catch (error) {
      this.#set({ phase: "idle", error: microphoneErrorText(error) });
      this.#setSticky(false);
      return;
    }
    if (this.#cancelled) {
      // Cancelled while the microphone was being opened.
      for (const track of stream.getTracks()) track.stop();
      this.#set({ phase: "idle" });
      this.#setSticky(false);
      return;
    }
    let recorder: MediaRecorder;
    try {
      const type = preferredType(Recorder);
      recorder = new Recorder(stream, type ? { mimeType: type } : undefined);
      this.#chunks = [];
      recorder.ondataavailable = (event) => {
        if (event.data && event.data.size > 0) this.#chunks.push(event.data);
      };
      recorder.start(kSliceMs);
    } catch (error) {
      for (const track of stream.getTracks()) track.stop();
      this.#set({ phase: "idle", error: microphoneErrorText(error) });
      this.#setSticky(false);
      return;
    }
    this.#stream = stream;
    this.#recorder = recorder;
    this.#startedAt = this.#env.now();
    this.#set({ phase: "recording", elapsedMs: 0 });
    this.#stopTicking = this.#env.every(kTickMs, () => {
      const elapsed = this.#env.now() - this.#startedAt;
      this.#set({ elapsedMs: elapsed });
      if (elapsed > kLongestMs) void this.stop();
    });
  }

  /** Ends a running recording and holds what it recorded; resolves once it is held. */
  stop(): Promise<void> {
    if (this.#view.phase === "starting") {
      this.#cancelled = true;
      return Promise.resolve();
    }
    if (this.#stopped) return this.#stopped;
    const recorder = this.#recorder;
    if (this.#view.phase !== "recording" || !recorder) return Promise.resolve();
    const stoppedAt = this.#env.now();
    this.#stopTicking?.();
    this.#stopTicking = null;
    this.#stopped = new Promise<void>((done) => {
      const finish = () => {
        for (const track of this.#stream?.getTracks() ?? []) track.stop();
        const mime = recorder.mimeType || kFallbackType;
        const bytes = new Blob(this.#chunks, { type: mime });
        this.#chunks = [];
        this.#stream = null;
        this.#recorder = null;
        this.#stopped = null;
        const keep = !this.#cancelled && bytes.size > 0;
        const recording = keep
          ? { bytes, mime, ms: stoppedAt - this.#startedAt, url: this.#env.createUrl(bytes) }
          : null;
        this.#set({ phase: "idle", recording, elapsedMs: 0 });
        this.#setSticky(false);
        done();
      };
      recorder.onstop = finish;
      try {
        if (recorder.state === "inactive") finish();
        else recorder.stop();
      } catch {
        finish();
      }
    });
    return this.#stopped;
  }

  /** Ends a running recording and keeps nothing. */
  cancel(): Promise<void> {
    if (this.#view.phase === "idle") return Promise.resolve();
    this.#cancelled = true;
    return this.stop();
  }

  /** Drops the finished recording. */
  discard(): void {
    const held = this.#view.recording;
    if (!held) return;
    this.#env.revokeUrl(held.url);
    this.#set({ recording: null });
  }

  clearError(): void {
    if (this.#view.error) this.#set({ error: null });
  }
}
