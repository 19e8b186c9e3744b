// The vault's facts, its folder, and the ways to copy it out.
import { Button } from "../../frame/controls/Button";
import { SettingsSection } from "./SettingsSection";
import type { SettingsActions } from "./settingsData";
import type { SettingsView, VaultFacts } from "./settingsTypes";

export function vaultFactsLine(v: VaultFacts): string {
  return `${v.contexts} contexts · ${v.entries} notes · ${v.captures} captures · ${v.checkpoints} checkpoints · ${v.revisions} saved versions`;
}

export interface YourDataSectionProps {
  view: SettingsView | null;
  vault: VaultFacts | null;
  actions: Pick<SettingsActions, "reveal" | "backup" | "exportMarkdown">;
}

export function YourDataSection({ view, vault, actions }: YourDataSectionProps) {
  return (
    <SettingsSection title="Your data" data-section="your-data">
      {vault && (
        <p className="text-[13px] text-foreground" data-value="vault-facts">
          {vaultFactsLine(vault)}
        </p>
      )}
      {view && (
        <p className="mt-1 select-text break-all font-mono text-[12px] text-muted-foreground" data-value="vault-path">
          {view.vault_path}
        </p>
      )}
      <p className="mt-2 text-[12px] leading-relaxed text-muted-foreground">
        Notes live in one SQLite file; screenshots and other attached files are kept beside it as ordinary files (their
        previews are regenerated when needed). Nothing is sent anywhere unless you turn AI on for a context and allow a
        connection to receive it.
      </p>
      <div className="mt-3 flex flex-wrap gap-2">
        <Button size="sm" onClick={() => void actions.reveal()}>
          Show folder
        </Button>
        <Button
          size="sm"
          title="A new folder with the database and every attached file. To also guard against a disk failure, copy it to another drive."
          onClick={() => void actions.backup()}
        >
          Back up now
        </Button>
        <Button
          size="sm"
          title="Every context, note, checkpoint and capture as plain Markdown files"
          onClick={() => void actions.exportMarkdown()}
        >
          Export as Markdown
        </Button>
      </div>
    </SettingsSection>
  );
}
