// The header of one context panel, drawn from the head its stream holds. The card's hiding
// lasts while the panel shows this context (the stream's body is keyed by the context).
import { useState, type ReactNode } from "react";
import type { StreamData } from "../../frame/sessions/streamSessions";
import type { ViewFilter } from "../../frame/stream/viewFilter";
import { ContextPanelHeader } from "./ContextPanelHeader";
import { hasResumeHint, panelHead } from "./panelHead";

export interface PanelHeaderPlaceProps {
  panelId: string;
  data: StreamData | null;
  filter: ViewFilter;
  onFilter(filter: ViewFilter): void;
  filterToggle?: ReactNode;
  filterBar?: ReactNode;
}

export function PanelHeaderPlace({ panelId, data, ...filters }: PanelHeaderPlaceProps) {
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
