// Smaller parts of the conversion setup: the permission box and the notebook being updated.
import { Button } from "../../frame/controls";
import type { ConnectionView } from "../contextAi";
import { describeReach } from "../settings";
import { allowButtonText, permissionHeading, permissionText, targetLines } from "./conversionTexts";
import type { UpdateTarget } from "./previewTypes";

export interface PermissionBoxProps {
  connection: ConnectionView;
  aiOn: boolean;
  title: string;
  updates: boolean;
  busy: boolean;
  confirmed: boolean;
  onConfirm(confirmed: boolean): void;
  onAllow(): void;
}

export function PermissionBox({ connection: c, aiOn, title, updates, busy, confirmed, onConfirm, onAllow }: PermissionBoxProps) {
  const local = c.reach === "local_network";
  return (
    <section className="rounded-md border border-warn/40 bg-warn/10 p-3 text-[12.5px]" data-convert-permission="">
      <h3 className="font-semibold">{permissionHeading(aiOn, title, c.name)}</h3>
      <p className="mt-1">{permissionText(updates, c.endpoint, c.reach ? describeReach(c.reach, c.endpoint) : "")}</p>
      {local && (
        <label className="mt-1.5 flex items-center gap-1.5">
          <input type="checkbox" checked={confirmed} onChange={(e) => onConfirm(e.target.checked)} data-convert-local-network="" />
          Send to this other device on my network
        </label>
      )}
      {/* A connection's name may be long: the button wraps it rather than running out of the dialog. */}
      <Button
        size="sm"
        variant="default"
        className="mt-2 h-auto min-h-7 max-w-full py-1 text-left"
        disabled={busy || (local && !confirmed)}
        onClick={onAllow}
        data-convert-allow=""
      >
        <span className="whitespace-normal">{allowButtonText(aiOn, c.name)}</span>
      </Button>
    </section>
  );
}

export function UpdateTargetSummary({ target, changedSince }: { target: UpdateTarget; changedSince: number | null }) {
  const [first, ...rest] = targetLines(target, changedSince);
  return (
    <section className="text-[12.5px]" data-convert-target="">
      <p className="font-medium">{first}</p>
      <ul className="list-disc pl-5 text-muted-foreground">
        {rest.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    </section>
  );
}
