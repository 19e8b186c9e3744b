// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { VoiceNotePlayer, voiceLength } from "./VoiceNotePlayer";

describe("voiceLength", () => {
  it.each([
    [null, "0:00"],
    [4_400, "0:04"],
    [4_600, "0:05"],
    [65_000, "1:05"],
    [600_000, "10:00"],
  ])("%s ms reads %s", (ms, text) => expect(voiceLength(ms)).toBe(text));
});

describe("VoiceNotePlayer", () => {
  let bridge: FakeBridge;
  const players: { src: string; play: ReturnType<typeof vi.fn>; ended?: () => void }[] = [];
  beforeEach(() => {
    bridge = new FakeBridge("main");
    vi.stubGlobal("__morBridge", bridge.object);
    vi.stubGlobal(
      "Audio",
      class {
        play = vi.fn(async () => {});
        pause = vi.fn();
        constructor(public src: string) {
          players.push(this as never);
        }
        addEventListener(type: string, listener: () => void) {
          if (type === "ended") players[players.length - 1].ended = listener;
        }
      },
    );
    URL.createObjectURL = vi.fn(() => "blob:voice");
    URL.revokeObjectURL = vi.fn();
    uiStore.setState({ toasts: [] });
    players.length = 0;
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("fetches the recording, plays it and lets its address go when it ends", async () => {
    bridge.handler = () => new ArrayBuffer(4);
    render(<VoiceNotePlayer sha="ab" ms={65_000} />);
    expect(screen.getByRole("button", { name: "Play voice note" }).textContent).toBe("Voice note 1:05");
    fireEvent.click(screen.getByRole("button"));
    await waitFor(() => expect(players).toHaveLength(1));
    expect(bridge.calls[0]).toMatchObject({ kind: "fetchBytes", cmd: "blob_get", args: { sha256: "ab" } });
    expect(players[0].play).toHaveBeenCalled();
    act(() => players[0].ended?.());
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:voice");
  });

  it("says so when the recording cannot be played", async () => {
    bridge.handler = () => {
      throw { code: "io", message: "gone" };
    };
    render(<VoiceNotePlayer sha="ab" ms={1000} />);
    fireEvent.click(screen.getByRole("button"));
    await waitFor(() => expect(uiStore.getState().toasts.map((t) => t.text)).toContain("Could not play this recording"));
  });
});
