// The header of one context panel, drawn from the head its stream holds. The card's hiding
// lasts while the panel shows this context (the stream's body is keyed by the context).
import { useState } from "react";
import type { StreamHeaderProps } from "../streamView";
import { ContextPanelHeader } from "./ContextPanelHeader";
import { hasResumeHint, panelHead } from "./panelHead";

export function PanelHeaderPlace({ panelId, data, ...filters }: StreamHeaderProps) {
  const [hidden, setHidden] = useState(false);
  if (!data?.head) return null;
  const card = !hidden && hasResumeHint(panelHead(data.head));
  return (
    <ContextPanelHeader
      head={data.head}
      panelId={panelId}
      {...filters}
      resume={card ? () => setHidden(true) : undefined}
    />
  );
}
