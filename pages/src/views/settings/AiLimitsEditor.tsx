// The two token limits for all connections: the most sent in one request and the longest reply.
import { useState } from "react";
import { Button, Input } from "../../frame/controls";
import { CommandClient } from "../../frame/commands/commandClient";
import { toast } from "../../frame/ui/toast";
import { parseTokenCount, type ApplyChange } from "./aiSettingsModel";

export interface AiLimitsEditorProps {
  inputCap: number;
  outputCap: number;
  apply: ApplyChange;
}

export function AiLimitsEditor({ inputCap, outputCap, apply }: AiLimitsEditorProps) {
  const [input, setInput] = useState(String(inputCap));
  const [output, setOutput] = useState(String(outputCap));
  const parsedInput = parseTokenCount(input);
  const parsedOutput = parseTokenCount(output);
  const changed = parsedInput !== inputCap || parsedOutput !== outputCap;

  const save = () => {
    if (parsedInput === null || parsedOutput === null || Number.isNaN(parsedInput) || Number.isNaN(parsedOutput)) {
      toast.error("Both limits are whole numbers of tokens");
      return;
    }
    void apply(() => CommandClient.ai.setLimits(parsedInput, parsedOutput));
  };

  const row = (label: string, value: string, set: (text: string) => void) => (
    <label className="flex items-center gap-2 text-[13px]">
      <span className="w-44 text-muted-foreground">{label}</span>
      <Input inputMode="numeric" aria-label={label} className="w-32" value={value} onChange={(e) => set(e.currentTarget.value)} />
      <span className="text-muted-foreground">tokens</span>
    </label>
  );

  return (
    <div className="mt-4 space-y-2" data-ai-limits="">
      {row("Most sent in a request", input, setInput)}
      {row("Longest reply", output, setOutput)}
      <p className="text-[12px] text-muted-foreground">Estimates, for all connections. A smaller model lowers both.</p>
      <Button size="sm" disabled={!changed} onClick={save}>
        Save limits
      </Button>
    </div>
  );
}
