// Plays a voice task's recording, fetched from the file store when pressed and let go when it ends.
import { useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { icon, MicrophoneIcon as VoiceIcon, PlayIcon } from "../../frame/shared/icons";
import { toast } from "../../frame/ui/toast";

const PauseIcon = icon("pause", <path d="M8 5v14M16 5v14" />);

/** A recording's length as minutes and two-digit seconds, rounded to whole seconds: "1:05". */
export function voiceLength(ms: number | null | undefined): string {
  const seconds = Math.max(0, Math.round((ms ?? 0) / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

export interface VoiceNotePlayerProps {
  sha: string;
  mime?: string | null;
  ms?: number | null;
}

export function VoiceNotePlayer({ sha, mime, ms }: VoiceNotePlayerProps) {
  const [playing, setPlaying] = useState(false);
  const audio = useRef<HTMLAudioElement | null>(null);
  const address = useRef<string | null>(null);

  const release = () => {
    if (address.current) URL.revokeObjectURL(address.current);
    address.current = null;
    audio.current = null;
    setPlaying(false);
  };
  useEffect(
    () => () => {
      audio.current?.pause();
      if (address.current) URL.revokeObjectURL(address.current);
    },
    [],
  );

  const press = async () => {
    if (playing && audio.current) {
      audio.current.pause();
      setPlaying(false);
      return;
    }
    if (audio.current) {
      setPlaying(true);
      await audio.current.play().catch(() => {
        release();
        toast.error("Could not play this recording");
      });
      return;
    }
    try {
      const bytes = await CommandClient.blob.get(sha);
      address.current = URL.createObjectURL(new Blob([bytes], { type: mime || "audio/webm" }));
      const player = new Audio(address.current);
      player.addEventListener("ended", release);
      audio.current = player;
      setPlaying(true);
      await player.play();
    } catch {
      release();
      toast.error("Could not play this recording");
    }
  };

  return (
    <button
      type="button"
      aria-label="Play voice note"
      className="mt-1 inline-flex items-center gap-1.5 rounded-md border border-border px-2 py-1 text-[12px] text-muted-foreground hover:bg-muted"
      onClick={(event) => {
        event.stopPropagation();
        void press();
      }}
    >
      {playing ? <PauseIcon size={12} /> : <PlayIcon size={12} />}
      <VoiceIcon size={12} />
      <span>Voice note {voiceLength(ms)}</span>
    </button>
  );
}
