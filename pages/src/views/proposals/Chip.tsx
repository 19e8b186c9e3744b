// A small marker beside a proposal's title: "New", saved, archived, left out.
export function Chip({ children }: { children: string }) {
  return <span className="shrink-0 rounded-full bg-muted px-1.5 text-[10.5px] font-medium text-muted-foreground">{children}</span>;
}
