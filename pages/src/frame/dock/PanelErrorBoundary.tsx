// Keeps a panel whose view fails from taking the rest of the page down with it.
import { Component, type ReactNode } from "react";

export interface PanelErrorBoundaryProps {
  /** The panel type's label, as in "Notebook". */
  label: string;
  children: ReactNode;
}

interface State {
  failure: { value: unknown } | null;
}

export function panelFailureText(label: string, failure: unknown): string {
  const detail = failure instanceof Error ? failure.message : String(failure);
  return `This ${label.toLowerCase()} panel could not be drawn: ${detail}`;
}

export class PanelErrorBoundary extends Component<PanelErrorBoundaryProps, State> {
  state: State = { failure: null };

  static getDerivedStateFromError(value: unknown): State {
    return { failure: { value } };
  }

  render() {
    const { failure } = this.state;
    if (!failure) return this.props.children;
    return (
      <div role="alert" data-panel-failed="" className="p-6 text-[13px] text-danger">
        {panelFailureText(this.props.label, failure.value)}
      </div>
    );
  }
}
