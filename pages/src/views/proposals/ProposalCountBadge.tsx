// A sidebar row's count of new proposals that draw on its context.
import { useProposalNotices } from "./noticesStore";

export function ProposalCountBadge({ contextId }: { contextId: string }) {
  const count = useProposalNotices((s) => s.counts[contextId] ?? 0);
  if (count <= 0) return null;
  return (
    <span
      data-proposal-count=""
      title="New proposals from AI apps"
      className="shrink-0 rounded-full bg-accent px-1.5 text-[10px] font-semibold leading-4 text-accent-foreground"
    >
      {count}
    </span>
  );
}
